// End-to-end: the real shell binary, a local hosted server, a fake default
// browser and the real log file.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  HostedServer,
  Shell,
  browserCalls,
  clickIn,
  findWindows,
  focusAndKey,
  installFakeBrowser,
  logHas,
  makeHome,
  readLog,
  waitFor,
  xdotool,
} from './harness.mjs';

const BIN = process.env.CORVANE_DESKTOP_BIN;
const server = new HostedServer();

before(() => server.listen());
after(() => server.close());

const hostedLoaded = (dirs, window) =>
  logHas(
    dirs,
    (r) =>
      r.msg === 'page_load_finished' &&
      r.context?.surface === 'hosted' &&
      r.context?.window === window,
  ).length > 0;

// Starts the shell on the hosted page with `action` and waits for the main
// window to show the hosted page.
async function startShell(t, action, { browser = true } = {}) {
  server.reset(action);
  const dirs = makeHome();
  if (browser) installFakeBrowser(dirs);
  const shell = new Shell(BIN, dirs);
  t.after(async () => {
    await shell.stop();
    // The web processes may still be writing their caches for a moment.
    fs.rmSync(dirs.root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  });
  await waitFor('the hosted page in main', () => hostedLoaded(dirs, 'main'), 30000);
  await waitFor('the hosted page script', () => server.events.includes('ready'));
  const [main] = await waitFor('a visible window titled corvane', () =>
    findWindows('^corvane$').then((ids) => ids.length > 0 && ids),
  );
  return { dirs, shell, main };
}

test('the main window opens on the start page and hands over to the hosted page', async (t) => {
  const { dirs } = await startShell(t, 'none');
  const records = readLog(dirs);
  assert.equal(records[0].msg, 'app_started');
  const loads = records
    .filter((r) => r.msg.startsWith('page_load_'))
    .map((r) => `${r.msg} ${r.context.surface} ${r.context.window}`);
  assert.deepEqual(loads.slice(0, 4), [
    'page_load_started start main',
    'page_load_finished start main',
    'page_load_started hosted main',
    'page_load_finished hosted main',
  ]);
  for (const r of records.filter((r) => r.msg.startsWith('page_load_'))) {
    assert.equal(r.level, 'INFO');
    assert.equal(r.message, '');
  }
});

test('Control+N opens window-1 and window-2 even when pressed quickly', async (t) => {
  const { dirs, main } = await startShell(t, 'none');
  await focusAndKey(main, ['ctrl+n', 'ctrl+n']);
  await waitFor('both numbered windows on the hosted page', () =>
    hostedLoaded(dirs, 'window-1') && hostedLoaded(dirs, 'window-2'),
  );
  const menuRecords = logHas(dirs, (r) => r.msg === 'native_menu_action');
  assert.deepEqual(
    menuRecords.map((r) => [r.level, r.message, r.context]),
    [
      ['INFO', 'new', null],
      ['INFO', 'new', null],
    ],
  );
  assert.equal(logHas(dirs, (r) => r.context?.window === 'window-3').length, 0);
});

test('Control+R reloads and Control+Shift+H goes home in the focused window', async (t) => {
  const { dirs, main } = await startShell(t, 'none');
  const count = (msg, surface) =>
    logHas(
      dirs,
      (r) => r.msg === msg && r.context?.surface === surface && r.context?.window === 'main',
    ).length;
  await focusAndKey(main, ['ctrl+r']);
  await waitFor('the hosted page loaded again', () => count('page_load_finished', 'hosted') === 2);
  await focusAndKey(main, ['ctrl+shift+h']);
  await waitFor('the start page again, then the hosted page', () =>
    count('page_load_finished', 'start') === 2 && count('page_load_finished', 'hosted') === 3,
  );
  assert.deepEqual(
    logHas(dirs, (r) => r.msg === 'native_menu_action').map((r) => r.message),
    ['reload', 'home'],
  );
});

test('a page problem reaches the log through record_diagnostic with its window', async (t) => {
  const { dirs } = await startShell(t, 'console');
  const [record] = await waitFor('the console_error record', () => {
    const found = logHas(dirs, (r) => r.msg === 'console_error');
    return found.length > 0 && found;
  });
  assert.equal(record.level, 'ERROR');
  assert.match(record.message, /e2e console problem/);
  assert.equal(record.context.window, 'main');
  assert.equal(typeof record.context.online, 'boolean');
});

test('a hosted page with a strict Content-Security-Policy still reaches the log', async (t) => {
  const { dirs } = await startShell(t, 'csp');
  const [record] = await waitFor('the console_error record', () => {
    const found = logHas(dirs, (r) => r.msg === 'console_error');
    return found.length > 0 && found;
  });
  assert.match(record.message, /e2e console problem/);
  assert.equal(record.context.window, 'main');
  assert.deepEqual(
    server.events.filter((name) => name === 'csp-report'),
    [],
  );
});

test('a sign-in popup hands its address to the default browser and stays hidden', async (t) => {
  const { dirs, main } = await startShell(t, 'popup');
  await clickIn(main);
  await waitFor('the popup handle', () => server.events.includes('popup-handle'));
  await waitFor('the browser hand-off', () => browserCalls(dirs).length > 0);
  assert.deepEqual(browserCalls(dirs), ['https://signin.e2e.test/authorize?state=s1']);
  assert.deepEqual(await findWindows('^Open in browser$'), []);
  assert.equal(logHas(dirs, (r) => r.message.startsWith('external_')).length, 0);
});

test('a direct window.open of an https address goes to the browser and returns no window', async (t) => {
  const { dirs, main } = await startShell(t, 'direct');
  await clickIn(main);
  await waitFor('the page to see no window', () => server.events.includes('direct-null'));
  await waitFor('the browser hand-off', () => browserCalls(dirs).length > 0);
  assert.deepEqual(browserCalls(dirs), ['https://direct.e2e.test/docs']);
});

test('a page opens its sign-in window after an await, without a click', async (t) => {
  const { dirs } = await startShell(t, 'signin');
  const shown = [];
  await waitFor('both addresses in the browser', async () => {
    shown.push(...(await findWindows('^Open in browser$')));
    return browserCalls(dirs).length === 2;
  });
  assert.deepEqual(browserCalls(dirs).sort(), [
    'https://direct.e2e.test/unprompted',
    'https://signin.e2e.test/authorize?state=u1',
  ]);
  assert.deepEqual(shown, []);
  await waitFor('the page saw both answers', () => server.events.includes('direct-null'));
  assert.ok(server.events.includes('signin-handle'));
  assert.deepEqual(await findWindows('^Open in browser$'), []);
  assert.equal(logHas(dirs, (r) => r.message.startsWith('external_')).length, 0);
});

test('without a default browser the popup is shown with the failure', async (t) => {
  const { dirs, main } = await startShell(t, 'popup', { browser: false });
  await clickIn(main);
  const [failure] = await waitFor('the hand-off failure record', () => {
    const found = logHas(dirs, (r) => r.message === 'external_browser_open_failed');
    return found.length > 0 && found;
  });
  assert.equal(failure.msg, 'native_log');
  assert.equal(failure.level, 'ERROR');
  assert.deepEqual(failure.context, { target: 'corvane_desktop::external_windows' });
  await waitFor('the visible popup', () =>
    findWindows('^Open in browser$').then((ids) => ids.length === 1),
  );
  assert.equal(logHas(dirs, (r) => r.message === 'external_browser_error_display_failed').length, 0);
});

test('Quit writes app_exited and the saved window state leaves popups out', async (t) => {
  const { dirs, shell, main } = await startShell(t, 'hold');
  await clickIn(main);
  await waitFor('the kept popup', () => server.events.includes('hold-handle'));
  // File is the first menu; Up from the opened menu selects its last item, Quit.
  await clickIn(main, 16, 10);
  await xdotool('key', 'Up', 'Return');
  const { code } = await waitFor('the shell to exit', () =>
    Promise.race([shell.exited, new Promise((resolve) => setTimeout(() => resolve(null), 100))]),
  );
  assert.equal(code, 0);
  const records = readLog(dirs);
  assert.equal(records.at(-1).msg, 'app_exited');
  assert.equal(records.at(-1).level, 'INFO');
  assert.equal(records.at(-1).context, null);
  const stateFile = path.join(dirs.config, process.env.CORVANE_APP_IDENTIFIER, '.window-state.json');
  const saved = JSON.parse(fs.readFileSync(stateFile, 'utf8'));
  assert.deepEqual(Object.keys(saved), ['main']);
});

test('an unusable log directory stops the start with status 101 and no window', async () => {
  const dirs = makeHome();
  fs.writeFileSync(path.join(dirs.home, '.corvane'), 'not a directory');
  const shell = new Shell(BIN, dirs);
  const { code } = await shell.exited;
  assert.equal(code, 101);
  assert.match(shell.stderr, /Could not open ~\/\.corvane\/logs for desktop diagnostics: /);
  assert.deepEqual(await findWindows('^corvane$'), []);
  assert.equal(readLog(dirs).length, 0);
  fs.rmSync(dirs.root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});
