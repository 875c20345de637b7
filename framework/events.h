#pragma once

// Events that the framework delivers on the main thread.

#include <string>

namespace sash {

struct WindowEvent {
  enum class Kind {
    Resized,             // width, height: new inner size in logical pixels
    Moved,               // x, y: new position in logical pixels
    CloseRequested,      // the user asked to close the window; it closes after the handlers ran
    Destroyed,           // the window is gone
    Focused,             // focused: whether the window now has the input focus
    ScaleFactorChanged,  // scale_factor
    DragDrop,            // something was dropped on the window
    ThemeChanged,        // the desktop switched between light and dark
  };
  Kind kind;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool focused = false;
  double scale_factor = 1.0;
};

struct RunEvent {
  enum class Kind {
    Ready,          // the loop has started and the setup callback has run
    ExitRequested,  // the last window closed, or the app was asked to quit
    WindowEvent,    // label and window_event say which and what
    Exit,           // the loop has ended; delivered once, last
  };
  Kind kind;
  std::string label{};
  sash::WindowEvent window_event{WindowEvent::Kind::Resized};
};

struct MenuEvent {
  std::string id;
};

}  // namespace sash
