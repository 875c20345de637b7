#pragma once

// The page texts compiled into the program, byte for byte the files beside
// this header.

#include <string_view>

namespace corvane::web {

// The start page with its placeholders __CORVANE_MARK__,
// __CORVANE_START_SCRIPT__ and __CORVANE_HOME__.
extern const std::string_view START_PAGE_TEMPLATE;
// The inline svg mark.
extern const std::string_view START_PAGE_MARK;
// The start page's script module (resolveTarget, probeHostedProduct, createStartPage).
extern const std::string_view START_PAGE_MODULE;
// Defines window.__corvaneFind.open(); injected into the top frame at document start.
extern const std::string_view FIND_SCRIPT;
// The diagnostics script up to its insertion point "}\n)(": the compact JSON
// configuration {"origins":[...]} and ");" complete it.
extern const std::string_view DIAGNOSTICS_SCRIPT;

}  // namespace corvane::web
