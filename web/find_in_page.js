(() => {
  'use strict';
  const SKIPPED = 'script, style, noscript, textarea, input';
  // Typing in the bar is the user's, not the page's: these leave the shadow
  // root retargeted to the host, where a page's shortcut handler would take
  // them, capture phase included.
  const KEPT_INSIDE = [
    'keydown',
    'keypress',
    'keyup',
    'beforeinput',
    'input',
    'textInput',
    'compositionstart',
    'compositionupdate',
    'compositionend',
  ];
  const STYLE =
    ':host{color-scheme:light dark}' +
    'form{display:flex;align-items:center;gap:8px;padding:10px;background:Canvas;color:CanvasText;' +
    'border:1px solid GrayText;border-radius:8px;box-shadow:0 3px 12px #0003;font:13px system-ui}' +
    'input{width:200px;padding:5px}' +
    'button{padding:4px 8px;cursor:pointer}';

  // Focusing the field moves the document's selection into it, so the
  // current match is also drawn as a highlight that stays while the user types.
  const HIGHLIGHT = 'corvane-find';
  const canHighlight =
    typeof CSS !== 'undefined' && 'highlights' in CSS && typeof Highlight === 'function';

  let host = null;
  let input = null;
  let status = null;
  let index = -1;
  let query = '';
  // The range of the current match.
  let shown = null;

  function button(type, label, text) {
    const element = document.createElement('button');
    element.type = type;
    element.setAttribute('aria-label', label);
    element.textContent = text;
    return element;
  }

  function addHighlightStyle() {
    if (!canHighlight) {
      return;
    }
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(`::highlight(${HIGHLIGHT}){background-color:Highlight;color:HighlightText}`);
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  }

  function highlight(range) {
    if (!canHighlight) {
      return;
    }
    if (range === null) {
      CSS.highlights.delete(HIGHLIGHT);
    } else {
      CSS.highlights.set(HIGHLIGHT, new Highlight(range));
    }
  }

  function select(range) {
    const selection = document.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }

  // Inline and important beside the flag, so that no page style (div{display:block})
  // shows the bar again.
  function hide() {
    host.hidden = true;
    host.style.setProperty('display', 'none', 'important');
    // With the field gone the page's selection can show the last match again.
    if (shown !== null) {
      select(shown.cloneRange());
      highlight(null);
    }
  }

  function matchesOf(value) {
    const matches = [];
    const root = document.body ?? document.documentElement;
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (parent === null || parent.closest(SKIPPED) !== null || parent.getClientRects().length === 0) {
        continue;
      }
      const text = node.data.toLocaleLowerCase();
      let offsets = null;
      for (let at = text.indexOf(value); at !== -1; at = text.indexOf(value, at + value.length)) {
        offsets ??= originalOffsets(node.data, text);
        matches.push({ node, ...offsets(at, at + value.length) });
      }
    }
    return matches;
  }

  // Maps a match in a text's lower-cased form back to the text itself: some
  // characters lower-case to more than one unit ("İ" to "i" and a combining dot).
  function originalOffsets(data, lowered) {
    if (lowered.length === data.length) {
      return (start, end) => ({ start, end });
    }
    // For each unit of the lower-cased text, where its character starts and ends.
    const starts = [];
    const ends = [];
    let at = 0;
    for (const character of data) {
      const length = character.toLocaleLowerCase().length;
      for (let unit = 0; unit < length; unit += 1) {
        starts.push(at);
        ends.push(at + character.length);
      }
      at += character.length;
    }
    if (starts.length !== lowered.length) {
      // A context rule changed the length; keep the range inside the node.
      return (start, end) => ({
        start: Math.min(start, data.length),
        end: Math.min(end, data.length),
      });
    }
    return (start, end) => ({ start: starts[start], end: ends[end - 1] });
  }

  function search(forwards) {
    const caret = input.selectionStart;
    const value = input.value.toLocaleLowerCase();
    if (value === '') {
      status.textContent = '';
      return;
    }
    if (value !== query) {
      index = -1;
      query = value;
    }
    const matches = matchesOf(value);
    const count = matches.length;
    if (count === 0) {
      status.textContent = 'No matches';
      return;
    }
    if (forwards) {
      index = (index + 1 + count) % count;
    } else {
      // Backwards before any match of this query starts at the last one.
      index = index < 0 ? count - 1 : (index - 1 + count) % count;
    }
    const { node, start, end } = matches[index];
    shown = document.createRange();
    shown.setStart(node, start);
    shown.setEnd(node, end);
    select(shown.cloneRange());
    highlight(shown);
    node.parentElement.scrollIntoView({ block: 'center' });
    status.textContent = `${index + 1} of ${count}`;
    // Selecting page text takes the focus; the user keeps typing in the field.
    input.focus({ preventScroll: true });
    input.setSelectionRange(caret, caret);
  }

  function build() {
    host = document.createElement('div');
    host.style.cssText =
      'position:fixed!important;top:12px!important;right:16px!important;' +
      'z-index:2147483647!important';
    // Closed: page styles do not reach the bar and page scripts cannot reach into it.
    const shadow = host.attachShadow({ mode: 'closed' });
    const style = document.createElement('style');
    style.textContent = STYLE;
    const form = document.createElement('form');
    form.setAttribute('role', 'search');
    input = document.createElement('input');
    input.type = 'text';
    input.setAttribute('aria-label', 'Find in page');
    input.placeholder = 'Find in page';
    status = document.createElement('span');
    status.setAttribute('aria-live', 'polite');
    const previous = button('button', 'Previous match', '\u2191');
    const next = button('submit', 'Next match', '\u2193');
    const close = button('button', 'Close find', '\u00d7');
    form.append(input, status, previous, next, close);
    shadow.append(style, form);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      search(true);
    });
    previous.addEventListener('click', () => search(false));
    close.addEventListener('click', hide);
    (document.body ?? document.documentElement).append(host);
    addHighlightStyle();
  }

  // Registered before any page script, so that it runs ahead of every page
  // listener: the bar's events end here, and their default actions (typing,
  // Enter's submit) still run.
  function keepInside(event) {
    if (host === null || event.target !== host) {
      return;
    }
    event.stopImmediatePropagation();
    if (event.type === 'input') {
      search(true);
    } else if (event.type === 'keydown' && event.key === 'Escape') {
      event.preventDefault();
      hide();
    }
  }
  for (const type of KEPT_INSIDE) {
    window.addEventListener(type, keepInside, true);
  }

  window.__corvaneFind = {
    open() {
      if (host === null) {
        build();
      }
      // The page may have replaced its body, and the bar with it.
      if (!host.isConnected) {
        (document.body ?? document.documentElement).append(host);
      }
      host.hidden = false;
      // Over any page rule, such as div:empty{display:none}.
      host.style.setProperty('display', 'block', 'important');
      input.focus();
      input.select();
    },
  };
})();
