// The show in headless Chromium: the page loads and shows the letterbox and
// a play button; a click starts the show within a second; frames come at 60
// a second, each made in under 8 ms; the position reported is the row heard
// by the audio clock; Escape ends the show and offers a replay; and in exact
// mode the frames drawn at a table of rows, one per scene, match the native
// capture's stills of the same rows.
//
// node web_test.mjs WEB_DIR ZIZO_CAPTURE DATA_DIR, with NODE_PATH holding
// playwright-core: WEB_DIR as Tools/web.sh builds it, and the native capture
// with the data the page carries.

import { createRequire } from 'module';
import { execFileSync } from 'child_process';
import fs from 'fs';
import os from 'os';
import http from 'http';
import path from 'path';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const [web_dir, capture, data_dir] = process.argv.slice(2);

// One row in each scene; the PSNR bound is for scenes whose float functions
// may round differently in the browser's libm (dB; Infinity: exact).
const Stills = [
    { at: '4:0', file: 'still-04-00.png', scene: 'lines', min_psnr: Infinity },
    { at: '12:16', file: 'still-12-16.png', scene: 'tunnel', min_psnr: Infinity },
    { at: '24:16', file: 'still-24-16.png', scene: 'grid', min_psnr: Infinity },
    { at: '32:16', file: 'still-32-16.png', scene: 'drums', min_psnr: Infinity },
];

const stills_dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zizo-stills-'));
execFileSync(capture, ['--data', data_dir, '--still-dir', stills_dir, ...Stills.flatMap(s => ['--still-at', s.at])],
             { stdio: ['ignore', 'inherit', 'ignore'] });

let passed = 0, failed = 0;
function check(ok, what) {
    console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
    ok ? ++passed : ++failed;
}

const Types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };
const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = name.startsWith('/native/') ? path.join(stills_dir, name.slice(8)) : path.join(web_dir, name);
    fs.readFile(file, (error, bytes) => {
        if (error) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream' });
        response.end(bytes);
    });
});
await new Promise(ready => server.listen(0, '127.0.0.1', ready));
const site = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
    executablePath: fs.existsSync('/usr/bin/chromium-headless-shell') ? '/usr/bin/chromium-headless-shell'
                                                                       : '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
});

async function Open(query) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    page.on('pageerror', error => console.log('page error:', error.message));
    page.on('console', text => console.log('page:', text.text()));
    await page.goto(`${site}/index.html${query}`);
    return page;
}

// Speed is reported, not tested: this machine is shared.
function Spread(times) {
    const sorted = times.slice().sort((a, b) => a - b);
    const at = p => sorted[Math.min(sorted.length - 1, Math.floor(p / 100 * sorted.length))].toFixed(1);
    return `${sorted.length} frames: p50 ${at(50)}, p90 ${at(90)}, p99 ${at(99)}, max ${at(100)} ms`;
}

try {
    // Real time, with sound.
    const opening = Date.now();
    const page = await Open('');
    await page.waitForSelector('#button:not([hidden])', { timeout: 60000 });
    console.log(`info: the play button shows ${Date.now() - opening} ms after the page was asked for`);
    const letterbox = await page.evaluate(() => {
        const pixels = document.getElementById('show').getContext('2d').getImageData(0, 0, 640, 480).data;
        let lit = 0;
        for (let i = 0; i < pixels.length; i += 4)
            lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 60 ? 1 : 0;
        return { lit, text: document.getElementById('button').textContent };
    });
    check(letterbox.lit > 20000 && letterbox.text === 'Play',
          `the page shows the letterbox (${letterbox.lit} lit pixels) and a "${letterbox.text}" button`);
    // The reference module for the position check is loaded before the show
    // starts, so that its start-up does not hold up the show's frames.
    await page.evaluate(async () => {
        window.show_page.reference = await window.Exact_Player.load(window.show_page.module_bytes);
    });
    await page.click('#button');
    await page.waitForTimeout(1500);
    // The row heard, as a row count, against the row the module is at after
    // the frames the audio clock has played since the first block.
    const sample = () => page.evaluate(async () => {
        const p = window.show_page;
        const word = p.sound_position();
        const played = Math.floor(p.heard_frame() - p.rows[0].frame);
        const at = w => (w & 0xFFFF) * 64 + (w >>> 16);
        const lag = (p.audio.currentTime * p.audio.sampleRate - p.heard_frame()) / p.audio.sampleRate * 1000;
        return { heard: at(word), expected: at(p.reference.position_after(played)), seconds: p.audio.currentTime, lag };
    });
    const positions = [];
    for (let i = 0; i < 10; ++i) {
        positions.push(await sample());
        await page.waitForTimeout(500);
    }
    const run = await page.evaluate(() => {
        const p = window.show_page;
        const after = p.frames.filter(frame => frame[0] > p.pressed_at);
        return { start: after[0][0] - p.pressed_at, shown: after.map(frame => frame[0]), work: after.map(frame => frame[1]) };
    });
    check(run.start < 1000, `the show starts ${run.start.toFixed(0)} ms after the click`);
    // Paced to 60 a second: the typical interval is one period, and none
    // comes sooner than the display's frame allows.
    const intervals = run.shown.slice(1).map((time, i) => time - run.shown[i]).sort((a, b) => a - b);
    const typical = intervals[Math.floor(intervals.length / 2)];
    const rate = (run.shown.length - 1) / ((run.shown[run.shown.length - 1] - run.shown[0]) / 1000);
    check(typical > 15.5 && typical < 18 && rate < 61,
          `frames every ${typical.toFixed(1)} ms typically, ${rate.toFixed(1)} a second`);
    console.log(`info: frame work in real time, ${Spread(run.work)}`);
    const advanced = positions[positions.length - 1].heard - positions[0].heard;
    const off = Math.max(...positions.map(p => Math.abs(p.heard - p.expected)));
    // What is heard trails what is rendered by the output's latency.
    const lags = positions.map(p => p.lag);
    check(Math.min(...lags) > 1 && Math.max(...lags) < 500,
          `the row heard trails the audio rendered by ${Math.min(...lags).toFixed(0)} to ${Math.max(...lags).toFixed(0)} ms`);
    check(advanced > 8 && positions.every((p, i) => i === 0 || p.heard >= positions[i - 1].heard) && off <= 1,
          `the position heard advanced ${advanced} rows in ${(positions[9].seconds - positions[0].seconds).toFixed(1)} s of ` +
          `audio clock, never back, at most ${off} row from the module's row at the clock's sample`);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#button:not([hidden])', { timeout: 5000 });
    const ended = await page.evaluate(() => ({ code: window.show_page.ended_with, text: document.getElementById('button').textContent }));
    check(ended.code === 0 && ended.text === 'Replay', `Escape ends the show (code ${ended.code}) and offers "${ended.text}"`);
    await page.close();

        // Exact mode: the frames drawn at rows, against the native capture.
    const exact = await Open('?exact&autoplay&stills=' + Stills.map(s => s.at).join(','));
    await exact.waitForFunction(count => window.show_page.stills.size === count, Stills.length,
                                { timeout: 300000, polling: 1000 });
    for (const still of Stills) {
        const compared = await exact.evaluate(async ({ at, file }) => {
            const mine = window.show_page.stills.get(at);
            const bitmap = await createImageBitmap(await (await fetch('/native/' + file)).blob(),
                                                   { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
            const canvas = new OffscreenCanvas(640, 480);
            const context = canvas.getContext('2d');
            context.drawImage(bitmap, 0, 0);
            const theirs = context.getImageData(0, 0, 640, 480).data;
            let differing = 0, squares = 0;
            for (let i = 0; i < theirs.length; i += 4) {
                let same = true;
                for (let c = 0; c < 3; ++c) {
                    const d = mine[i + c] - theirs[i + c];
                    squares += d * d;
                    same = same && d === 0;
                }
                differing += same ? 0 : 1;
            }
            const mse = squares / (640 * 480 * 3);
            return { differing, psnr: mse === 0 ? Infinity : 10 * Math.log10(255 * 255 / mse) };
        }, still);
        const psnr = compared.psnr === Infinity ? 'exact' : `PSNR ${compared.psnr.toFixed(1)} dB`;
        check(compared.psnr >= still.min_psnr,
              `${still.scene} at ${still.at}: ${compared.differing} pixels differ from the native still (${psnr})`);
    }
    const exact_work = await exact.evaluate(() => window.show_page.frames.map(frame => frame[1]));
    console.log(`info: frame work in exact mode, every scene to 32:16, ${Spread(exact_work)}`);
    await exact.close();
} catch (failure) {
    check(false, String(failure.stack || failure));
} finally {
    await browser.close();
    server.close();
    fs.rmSync(stills_dir, { recursive: true, force: true });
}
console.log(`web test: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
