// Runs the real shell against a local hosted server in a throw-away home,
// with a fake default browser, and reads its real log file.

import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const HOSTED_PORT = 47811;
export const LOG_FILE = 'corvane-desktop.sash.log.jsonl';

export async function waitFor(what, probe, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// A home directory with every XDG directory inside it.
export function makeHome() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-e2e-'));
  const dirs = {
    root,
    home: path.join(root, 'home'),
    config: path.join(root, 'config'),
    data: path.join(root, 'data'),
    cache: path.join(root, 'cache'),
    state: path.join(root, 'state'),
    runtime: path.join(root, 'runtime'),
    browserCalls: path.join(root, 'browser-calls.txt'),
  };
  for (const dir of [dirs.home, dirs.config, dirs.data, dirs.cache, dirs.state]) {
    fs.mkdirSync(dir, { recursive: true });
  }
  fs.mkdirSync(dirs.runtime, { mode: 0o700 });
  return dirs;
}

// A .desktop handler for http, https and mailto that appends its argument to
// dirs.browserCalls, made the default for the three schemes.
export function installFakeBrowser(dirs) {
  const apps = path.join(dirs.data, 'applications');
  fs.mkdirSync(apps, { recursive: true });
  const script = path.join(dirs.root, 'fake-browser.sh');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${dirs.browserCalls}'\n`, {
    mode: 0o755,
  });
  const schemes = ['http', 'https', 'mailto'].map((s) => `x-scheme-handler/${s}`);
  fs.writeFileSync(
    path.join(apps, 'corvane-e2e-browser.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Fake Browser',
      `Exec=${script} %u`,
      'NoDisplay=true',
      `MimeType=${schemes.join(';')};`,
      '',
    ].join('\n'),
  );
  fs.writeFileSync(
    path.join(dirs.config, 'mimeapps.list'),
    ['[Default Applications]', ...schemes.map((s) => `${s}=corvane-e2e-browser.desktop`), ''].join(
      '\n',
    ),
  );
}

export function browserCalls(dirs) {
  if (!fs.existsSync(dirs.browserCalls)) return [];
  return fs.readFileSync(dirs.browserCalls, 'utf8').split('\n').filter(Boolean);
}

export function readLog(dirs) {
  const file = path.join(dirs.home, '.corvane', 'logs', LOG_FILE);
  if (!fs.existsSync(file)) return [];
  return fs
    .readFileSync(file, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}

export function logHas(dirs, match) {
  return readLog(dirs).filter(match);
}

// The hosted product: one page whose full-window button runs the action the
// test chose, and that reports what happened back to the server.
export class HostedServer {
  constructor() {
    this.action = 'none';
    this.events = [];
    this.server = http.createServer((req, res) => this.#answer(req, res));
  }

  listen() {
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(HOSTED_PORT, '127.0.0.1', resolve);
    });
  }

  close() {
    this.server.closeAllConnections?.();
    return new Promise((resolve) => this.server.close(resolve));
  }

  reset(action) {
    this.action = action;
    this.events = [];
  }

  #answer(req, res) {
    const url = new URL(req.url, `http://127.0.0.1:${HOSTED_PORT}`);
    if (url.pathname === '/event') {
      this.events.push(url.searchParams.get('name'));
      res.writeHead(204, { 'access-control-allow-origin': '*' });
      res.end();
      return;
    }
    if (url.pathname === '/csp-report') {
      this.events.push('csp-report');
      res.writeHead(204);
      res.end();
      return;
    }
    res.writeHead(200, {
      'content-type': 'text/html; charset=utf-8',
      'access-control-allow-origin': '*',
      'cache-control': 'no-store',
      ...(this.action === 'csp' ? { 'content-security-policy': STRICT_CSP } : {}),
    });
    res.end(hostedPage(this.action));
  }
}

// What a product may serve: its own scripts and styles only, requests only to
// its own origin, and every violation reported to it.
const STRICT_CSP =
  "default-src 'self'; script-src 'nonce-e2e'; style-src 'nonce-e2e'; connect-src 'self'; " +
  'report-uri /csp-report';

function hostedPage(action) {
  return `<!doctype html>
<html><head><meta charset="utf-8"><title>hosted</title>
<style nonce="e2e">html,body{margin:0;height:100%}button{width:100%;height:100%}</style></head>
<body><button id="act">act</button>
<script nonce="e2e">
const report = (name) => fetch('/event?name=' + encodeURIComponent(name), { method: 'POST' });
const actions = {
  none() {},
  popup() {
    const w = window.open('about:blank', '_blank', 'width=480,height=640');
    report(w ? 'popup-handle' : 'popup-null');
    if (w) w.location.href = 'https://signin.e2e.test/authorize?state=s1';
  },
  hold() {
    window.kept = window.open('about:blank');
    report(window.kept ? 'hold-handle' : 'hold-null');
  },
  direct() {
    const w = window.open('https://direct.e2e.test/docs');
    report(w ? 'direct-handle' : 'direct-null');
  },
};
// Run from the load handler after an await: no click, no user gesture.
const unprompted = {
  async signin() {
    await fetch('/event?name=loaded', { method: 'POST' });
    const w = window.open('about:blank');
    report(w ? 'signin-handle' : 'signin-null');
    if (w) w.location.href = 'https://signin.e2e.test/authorize?state=u1';
    await new Promise((resolve) => setTimeout(resolve, 200));
    const direct = window.open('https://direct.e2e.test/unprompted');
    report(direct ? 'direct-handle' : 'direct-null');
  },
};
document.getElementById('act').addEventListener('click', () => actions[${JSON.stringify(action)}]?.());
addEventListener('load', () => unprompted[${JSON.stringify(action)}]?.());
${action === 'console' || action === 'csp' ? "console.error('e2e console problem');" : ''}
report('ready');
</script></body></html>`;
}

// True while the process group exists.
function signalGroup(group, signal) {
  try {
    process.kill(group, signal);
    return true;
  } catch (error) {
    if (error.code === 'ESRCH') return false;
    throw error;
  }
}

// The shell process under test.
export class Shell {
  constructor(bin, dirs) {
    this.dirs = dirs;
    this.stderr = '';
    this.child = spawn(bin, [], {
      env: {
        ...process.env,
        HOME: dirs.home,
        XDG_CONFIG_HOME: dirs.config,
        XDG_DATA_HOME: dirs.data,
        XDG_CACHE_HOME: dirs.cache,
        XDG_STATE_HOME: dirs.state,
        XDG_RUNTIME_DIR: dirs.runtime,
        GTK_A11Y: 'none',
        NO_AT_BRIDGE: '1',
      },
      stdio: ['ignore', 'ignore', 'pipe'],
      // Its own process group, so that stop() also ends the web processes.
      detached: true,
    });
    this.child.stderr.on('data', (chunk) => (this.stderr += chunk));
    this.exited = new Promise((resolve) =>
      this.child.on('exit', (code, signal) => resolve({ code, signal })),
    );
  }

  // Ends the shell and every process it started, and waits until they are gone.
  async stop() {
    const group = -this.child.pid;
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill('SIGTERM');
    }
    await this.exited;
    for (const signal of ['SIGTERM', 'SIGKILL']) {
      if (!signalGroup(group, signal)) return;
      for (let i = 0; i < 50 && signalGroup(group, 0); i += 1) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  }
}

export async function xdotool(...args) {
  try {
    const { stdout } = await run('xdotool', args, { timeout: 10000 });
    return stdout.trim();
  } catch (error) {
    // search answers 1 when nothing matches
    if (args[0] === 'search' && error.code === 1) return '';
    throw error;
  }
}

export async function findWindows(name, { visibleOnly = true } = {}) {
  const args = ['search'];
  if (visibleOnly) args.push('--onlyvisible');
  args.push('--name', name);
  const out = await xdotool(...args);
  return out ? out.split('\n') : [];
}

export async function focusAndKey(windowId, keys) {
  await xdotool('windowfocus', '--sync', windowId);
  await xdotool('key', ...keys);
}

export async function clickIn(windowId, x = 300, y = 300) {
  await xdotool('windowfocus', '--sync', windowId);
  await xdotool('mousemove', '--window', windowId, String(x), String(y));
  await xdotool('click', '1');
}
