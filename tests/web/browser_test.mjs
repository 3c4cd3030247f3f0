// The browser build in a real browser: serves the site on 127.0.0.1, starts Debian's chromium
// headless and drives it over the DevTools protocol (a WebSocket; no other package needed).
// Checks, as a new visitor meets it: the intro on the canvas is the intro picture at the
// canvas' size; a click leads to the game selection; Enter shows the first game's device;
// holding A starts game A; Z (the LCD view, a setting saved at once) survives a reload; a tap
// on a touch screen leads to the game selection too; a game controller's A (the browser's
// gamepad API) then brings back the game left at the reload, paused as it was; the display
// follows the page's size (upright: the page's own shape); no error on the page's console. Prints the time from navigation to the intro.
//
// Usage: node --experimental-websocket browser_test.mjs SITE-DIR PICTURE-DIR WORK-DIR [FIRST-GAME]
//   PICTURE-DIR holds intro.bmp, the package's intro picture (browser_test.sh takes it out with
//   the desktop's bkz); FIRST-GAME is the id of the game Enter must start.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const [siteDir, pictureDir, workDir] = process.argv.slice(2, 5).map((p) => p && path.resolve(p));
const firstGame = process.argv[5] || '';
if (!siteDir || !pictureDir || !workDir) {
    console.error('usage: browser_test.mjs SITE-DIR PICTURE-DIR WORK-DIR');
    process.exit(2);
}

let failed = false;
function fail(message) {
    console.error('FAIL: ' + message);
    failed = true;
    throw new Error(message);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The site, as any static web server serves it.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.png': 'image/png' };
const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(siteDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(path.resolve(siteDir)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        response.writeHead(404);
        response.end();
        return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const site = `http://127.0.0.1:${server.address().port}/`;

const browser = spawn('chromium', [
    '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
    '--autoplay-policy=no-user-gesture-required', '--remote-debugging-port=0', '--window-size=1024,768',
    `--user-data-dir=${path.join(workDir, 'profile')}`, 'about:blank',
], { stdio: ['ignore', 'ignore', 'pipe'] });
const browserUrl = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start: ' + text)), 30000);
    browser.stderr.on('data', (chunk) => {
        text += chunk;
        const m = text.match(/DevTools listening on (ws:\S+)/);
        if (m) {
            clearTimeout(timer);
            resolve(m[1]);
        }
    });
    browser.on('exit', (code) => reject(new Error(`chromium ended (${code}): ${text}`)));
});

// A small DevTools protocol client: commands answered by id, events to listeners.
const socket = new WebSocket(browserUrl);
await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = reject;
});
let nextId = 1;
const waiting = new Map();
const listeners = [];
socket.onmessage = (message) => {
    const data = JSON.parse(message.data);
    if (data.id && waiting.has(data.id)) {
        const { resolve, reject } = waiting.get(data.id);
        waiting.delete(data.id);
        if (data.error) reject(new Error(JSON.stringify(data.error)));
        else resolve(data.result);
    } else if (data.method) {
        for (const listener of listeners) listener(data);
    }
};
function command(method, params = {}, sessionId = undefined) {
    const id = nextId++;
    socket.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
}

const { targetInfos } = await command('Target.getTargets');
const pageTarget = targetInfos.find((t) => t.type === 'page');
const { sessionId } = await command('Target.attachToTarget', { targetId: pageTarget.targetId, flatten: true });
const page = (method, params) => command(method, params, sessionId);

const problems = [];
const consoleLines = [];
listeners.push((event) => {
    if (event.sessionId !== sessionId) return;
    if (event.method === 'Runtime.consoleAPICalled') {
        consoleLines.push(event.params.type + ': ' + event.params.args.map((a) => a.value ?? a.description).join(' '));
    }
    if (event.method === 'Runtime.exceptionThrown') {
        problems.push('exception: ' + (event.params.exceptionDetails.exception?.description ||
                                       event.params.exceptionDetails.text));
    } else if (event.method === 'Runtime.consoleAPICalled' && event.params.type === 'error') {
        problems.push('console error: ' + event.params.args.map((a) => a.value ?? a.description).join(' '));
    } else if (event.method === 'Log.entryAdded' && event.params.entry.level === 'error') {
        problems.push('log error: ' + event.params.entry.text);
    }
});
await page('Runtime.enable');
await page('Log.enable');
await page('Page.enable');
await page('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });

async function evaluate(expression) {
    const result = await page('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) {
        throw new Error('in the page: ' + (result.exceptionDetails.exception?.description || result.exceptionDetails.text));
    }
    return result.result.value;
}
async function until(what, expression, seconds = 20) {
    const end = Date.now() + seconds * 1000;
    let value;
    while (Date.now() < end) {
        try {
            value = await evaluate(expression);
            if (value) return value;
        } catch (error) {
            value = error.message;
        }
        await sleep(100);
    }
    fail(`${what} (last: ${value})`);
}
const screenName = `(typeof Module !== 'undefined' && Module.calledRun && Module._bk_screen_name ?
                     UTF8ToString(Module._bk_screen_name()) : '')`;

// In the page: the canvas' pixels, and the mean difference between two pictures (0..1).
const helpers = `
    window.bkTest = {
        pixels() {
            const c = document.getElementById('canvas');
            return c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        },
        difference(a, b) {
            if (a.length !== b.length) return 1;
            let sum = 0;
            for (let i = 0; i < a.length; i += 4) {
                sum += Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]);
            }
            return sum / (a.length / 4 * 3 * 255);
        },
        async picture(url, w, h) {
            const image = new Image();
            image.src = url;
            await image.decode();
            const c = new OffscreenCanvas(w, h);
            const g = c.getContext('2d');
            g.drawImage(image, 0, 0);
            return g.getImageData(0, 0, w, h).data;
        },
    };`;

async function keyEvent(type, key) {
    const keys = {
        Enter: { code: 'Enter', keyCode: 13, text: '\r' },
        a: { code: 'KeyA', keyCode: 65, text: 'a' },
        z: { code: 'KeyZ', keyCode: 90, text: 'z' },
        Escape: { code: 'Escape', keyCode: 27 },
        F12: { code: 'F12', keyCode: 123 },
    };
    const k = keys[key];
    await page('Input.dispatchKeyEvent', {
        type: type === 'down' && k.text ? 'keyDown' : type === 'down' ? 'rawKeyDown' : 'keyUp',
        key, code: k.code, windowsVirtualKeyCode: k.keyCode, nativeVirtualKeyCode: k.keyCode,
        text: type === 'down' ? k.text : undefined,
    });
}
async function press(key, holdMs = 80) {
    await keyEvent('down', key);
    await sleep(holdMs);
    await keyEvent('up', key);
}

// BK_WEB_SHOTS=DIR keeps a picture of the page at each step, for a person to look at.
async function shot(name) {
    if (!process.env.BK_WEB_SHOTS) return;
    const { data } = await page('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(path.join(process.env.BK_WEB_SHOTS, name + '.png'), Buffer.from(data, 'base64'));
}

// Two fingers on two of the device buttons the screen shows: both are held at once, and
// let go when the fingers leave.
const deviceButtons = "JSON.parse(UTF8ToString(Module._bk_device_buttons()))";
async function twoFingers(what) {
    const buttons = await evaluate(deviceButtons);
    if (buttons.length < 2) fail(`${what}: fewer than two device buttons show (${buttons.length})`);
    const [left, top, sx, sy] = await evaluate(`(() => { const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect(); return [r.left, r.top, r.width / c.width, r.height / c.height]; })()`);
    const at = (b, id) => ({ x: left + (b.x + b.w / 2) * sx, y: top + (b.y + b.h / 2) * sy, id });
    const one = at(buttons[0], 1), two = at(buttons[buttons.length - 1], 2);
    await page('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [one] });
    await page('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [one, two] });
    await until(`${what}: two fingers do not hold two buttons`,
                `${deviceButtons}.filter((b) => b.held).length === 2`, 5);
    await page('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await until(`${what}: the buttons stay held after the fingers left`,
                `${deviceButtons}.filter((b) => b.held).length === 0`, 5);
    console.log(`${what}: two fingers hold two device buttons at once`);
}

let code = 0;
try {
    // A new visitor: the intro, in good time.
    const started = Date.now();
    await page('Page.navigate', { url: site });
    await until('the program did not start', screenName + " === 'Intro'", 30);
    const introMs = Date.now() - started;
    await evaluate(helpers);
    const size = await evaluate(`[document.getElementById('canvas').width, document.getElementById('canvas').height]`);
    const [w, h] = size;
    if (!(w > 0 && h > 0)) fail(`the canvas has no size (${size})`);
    execFileSync('convert', [path.join(pictureDir, 'intro.bmp'), '-resize', `${w}x${h}!`,
                             path.join(workDir, `intro-${w}x${h}.png`)]);
    const introUrl = 'data:image/png;base64,' + fs.readFileSync(path.join(workDir, `intro-${w}x${h}.png`)).toString('base64');
    const introDifference = await until('the intro is not on the canvas', `(async () => {
        const d = bkTest.difference(bkTest.pixels(), await bkTest.picture(${JSON.stringify(introUrl)}, ${w}, ${h}));
        return d < 0.06 ? d.toFixed(4) : 0;
    })()`, 10);
    console.log(`intro shown ${w}x${h} after ${introMs} ms (difference ${introDifference})`);
    await shot('intro');

    // A click anywhere on the intro: the game selection.
    const box = await evaluate(`(() => { const r = document.getElementById('canvas').getBoundingClientRect();
                                        return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    for (const type of ['mousePressed', 'mouseReleased']) {
        await page('Input.dispatchMouseEvent', { type, x: box[0], y: box[1], button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
        await sleep(50);
    }
    await until('no game selection after a click', screenName + " === 'GameSelection'");
    console.log('game selection after a click');
    await shot('selection');

    // Enter plays the selected game; its device shows (the canvas changes from the list).
    await evaluate('window.bkBefore = bkTest.pixels(), 0');
    await press('Enter');
    await until('Enter did not start the game', screenName + " === 'Game'");
    const game = await evaluate("UTF8ToString(Module._bk_game_id())");
    if (firstGame && game !== firstGame) fail(`Enter started ${game}, not the first game ${firstGame}`);
    await until('the device does not show', 'bkTest.difference(bkTest.pixels(), window.bkBefore) > 0.02');
    await sleep(800);
    console.log(`game ${game} shown after Enter`);
    await shot('game');

    // Holding A starts game A: the LCD changes.
    await evaluate('window.bkBefore = bkTest.pixels(), 0');
    await keyEvent('down', 'a');
    await sleep(400);
    await keyEvent('up', 'a');
    const changed = await until('holding A did not change the LCD', `(() => {
        const d = bkTest.difference(bkTest.pixels(), window.bkBefore);
        return d > 0.0005 ? d.toFixed(4) : 0; })()`, 5);
    console.log(`game A started (difference ${changed})`);
    // What a round of the page's loop costs while game A runs (reported, not checked).
    const frame = await evaluate(`new Promise((resolve) => {
        let start = 0, spent = 0, frames = 0;
        Module.preMainLoop = () => { start = performance.now(); };
        Module.postMainLoop = () => { spent += performance.now() - start; ++frames; };
        setTimeout(() => {
            Module.preMainLoop = Module.postMainLoop = undefined;
            resolve([frames, spent / Math.max(frames, 1)]);
        }, 3000);
    })`);
    // F12: a PNG of the screen as a download.
    const downloads = path.join(workDir, 'downloads');
    fs.mkdirSync(downloads, { recursive: true });
    await command('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await press('F12');
    let picture = '';
    for (let i = 0; i < 50 && !picture; ++i) {
        await sleep(100);
        picture = fs.readdirSync(downloads).find((n) => n.endsWith('.png')) || '';
    }
    if (!picture) fail('F12 downloaded no picture');
    const header = fs.readFileSync(path.join(downloads, picture)).subarray(1, 4).toString();
    if (header !== 'PNG') fail(`F12 downloaded ${picture}, which is no PNG`);
    console.log(`F12 downloaded ${picture}`);
    console.log(`game A: ${frame[0]} frames in 3 s, ${(frame[1] * 1000).toFixed(0)} µs each on average`);
    await shot('gameA');

    // A touch screen: each finger holds the device button under it.
    await page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await twoFingers('on the device');

    // Z shows the LCD alone, a setting saved at once; after a reload it is still chosen.
    const settings = "(() => { try { return FS.readFile('/home/web_user/.config/blinkett/BKConfig.cfg', {encoding: 'utf8'}); } catch (e) { return ''; } })()";
    const before = await evaluate(settings);
    await press('z');
    const after = await until('Z did not save the settings', `(() => { const s = ${settings}; return s !== ${JSON.stringify(before)} ? s : ''; })()`);
    // The first switch makes the LCD view's pictures on the loading screen.
    await until('the LCD view did not show after Z', screenName + " === 'Game'", 20);
    await sleep(1000);  // the page copies the files into IndexedDB
    // The game as the player leaves it: it must be there again on the next visit.
    await sleep(300);
    const left = await evaluate("document.getElementById('canvas').toDataURL('image/png')");
    await shot('left');
    await page('Page.reload');
    await until('the program did not start again', screenName + " === 'Intro'", 30);
    const reloaded = await evaluate(settings);
    if (reloaded !== after) fail(`the changed setting was lost on reload:\n${after}\n--- now:\n${reloaded}`);
    console.log('a changed setting survives a reload');
    await shot('reloaded');

    // A tap on a touch screen: the game selection as after a click.
    await page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    const tap = await evaluate(`(() => { const r = document.getElementById('canvas').getBoundingClientRect();
                                        return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    await page('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: tap[0], y: tap[1], id: 1 }] });
    await sleep(80);
    await page('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await until('no game selection after a tap', screenName + " === 'GameSelection'");
    console.log('game selection after a tap');

    // A game controller through the browser's gamepad API: its A button is Enter in the menus.
    // The page gets a pad of the standard layout that this test holds the buttons of.
    await evaluate(`(() => {
        const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
        const pad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
                      timestamp: performance.now(), axes: [0, 0, 0, 0], buttons };
        window.bkPad = {
            hold(button, down) {
                buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 };
                pad.timestamp = performance.now();
            },
        };
        navigator.getGamepads = () => [pad, null, null, null];
        const event = new Event('gamepadconnected');
        Object.defineProperty(event, 'gamepad', { value: pad });
        window.dispatchEvent(event);
        return true;
    })()`);
    await sleep(300);
    // The same game again: as it was left (paused, in the LCD view), not started anew.
    await evaluate(helpers);
    await evaluate('bkPad.hold(0, true)');
    await sleep(150);
    await evaluate('bkPad.hold(0, false)');
    await until("the pad's A did not start the game again", screenName + " === 'Game'");
    console.log("the pad's A starts the selected game");
    await sleep(1000);
    const resumed = await evaluate(`(async () => bkTest.difference(bkTest.pixels(),
        await bkTest.picture(${JSON.stringify(left)}, ${w}, ${h})))()`);
    await shot('resumed');
    // (The "Paused" badge over the corner makes about 0.011; a game started anew shows every
    // segment lit, 0.5 and more.)
    if (!(resumed < 0.03)) fail(`the game left was not there again on the next visit (difference ${resumed})`);
    console.log(`the game left is there again after the reload (difference ${resumed.toFixed(4)})`);
    // The page resized: a phone held upright makes the display anew in the page's own shape;
    // turned, and on the desktop again, the chosen 4:3 size comes back, scaled to fit.
    const canvasSize = "(() => { const c = document.getElementById('canvas'); return c.width + 'x' + c.height; })()";
    // (A screen of three pixels a point gets two.)
    const sizes = [[390, 844, 1, true, '390x844'], [414, 896, 3, true, '828x1792'], [896, 414, 3, true, `${w}x${h}`],
                   [1024, 768, 1, false, `${w}x${h}`]];
    for (const [pageWidth, pageHeight, density, mobile, expected] of sizes) {
        await page('Emulation.setDeviceMetricsOverride', { width: pageWidth, height: pageHeight, deviceScaleFactor: density, mobile });
        let now = '';
        for (let end = Date.now() + 10000; Date.now() < end && now !== expected + ' Game'; await sleep(100)) {
            now = await evaluate(`${canvasSize} + ' ' + ${screenName}`);
        }
        if (now !== expected + ' Game') fail(`a ${pageWidth} x ${pageHeight} page did not make the display ${expected} (${now})`);
        await sleep(500);
        console.log(`a ${pageWidth} x ${pageHeight} page (${density} pixels a point) shows the game at ${expected}`);
        await shot(`page-${pageWidth}x${pageHeight}-${density}`);
        if (pageWidth === 390) await twoFingers('upright, the LCD view\'s touch buttons');
    }
    // Esc to the selection, Esc to the exit screen, Enter to leave: the page says so.
    await press('Escape');
    await until('Esc did not lead back to the selection', screenName + " === 'GameSelection'");
    await press('Escape');
    await until('Esc did not lead to the exit screen', screenName + " === 'Exit'");
    await press('Enter');
    await until('the program did not end', "!Module._bk_screen_name || " + screenName + " === ''");
    await until('the page does not say the program ended',
                "!document.getElementById('loading').classList.contains('hidden')");
    console.log('the program ends from its exit screen');
    await sleep(500);
    if (problems.length > 0) fail('the page reported errors:\n' + problems.join('\n'));
    console.log('no error on the console');
} catch (error) {
    if (!failed) console.error('FAIL: ' + error.message);
    // What the page said, for the one who reads the failure.
    console.error(['The page\'s console:', ...consoleLines.slice(-40), ...problems].join('\n'));
    try {
        console.error('The page: ' + await evaluate(`JSON.stringify({
            started: typeof Module !== 'undefined' && !!Module.calledRun,
            screen: typeof Module !== 'undefined' && Module._bk_screen_name ? UTF8ToString(Module._bk_screen_name()) : null,
            status: document.getElementById('status').textContent,
            error: document.getElementById('error').textContent })`));
    } catch (e) {
        console.error('The page cannot be asked: ' + e.message);
    }
    code = 1;
} finally {
    const ended = new Promise((resolve) => browser.once('exit', resolve));
    browser.kill();
    await Promise.race([ended, sleep(5000)]);
    server.close();
    socket.close();
}
process.exit(code);
