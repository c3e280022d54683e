// The show in headless Chromium: the page loads and shows the letterbox and
// a play button; keys pressed before the click are dropped; a click starts
// the show within a second; frames come at 60 a second; the position
// reported is the row heard by the audio clock, and neither the clock nor
// the row goes back when the audio output's clock reads early or 0; Escape
// ends the show, offers a replay and gives the pointer back; a page hidden
// at order 35 holds the show and the music together, past the time the end
// was due, and once shown the show ends at order 36 with the music; and in
// exact mode every frame of the whole show, its order and row heard, scene
// and picture, is the record's, also when the clock reads early or 0.
// Watching: Space pauses both clocks and goes on in step, F1 shows the
// overlay, the address follows the row shown; a link to ORDER:ROW, Right,
// Left and Home each start on the record's first frame at that row, and an
// address the show cannot reach starts it from the beginning, saying why.
//
// In the gentle mode, #10:20&gentle shows the frames the desktop's gentle
// capture writes from there, through the tunnel's flashes.
//
// node web_test.mjs WEB_DIR RECORD GENTLE_RECORD, with NODE_PATH holding
// playwright-core: WEB_DIR as Tools/web.sh builds it, RECORD the show's
// record (Tests/Show.record), GENTLE_RECORD that of `zizo-capture --gentle
// --from 10:20 --frames 232 --hashes`.

import { createRequire } from 'module';
import fs from 'fs';
import http from 'http';
import path from 'path';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const [web_dir, record_file, gentle_record_file] = process.argv.slice(2);

// A record's frame lines: "frame order:row slot hash"; its sound comes from
// another build of the module player and is not compared.
const Frame_Lines = file => fs.readFileSync(file, 'utf8').split('\n').filter(line => /^\d/.test(line)).map(line => {
    const [index, at, slot, hash] = line.split(' ');
    const [order, row] = at.split(':').map(Number);
    return { index: Number(index), order, row, slot: Number(slot), hash };
});
const Record = Frame_Lines(record_file);
const Gentle_Record = Frame_Lines(gentle_record_file);

// Where the exact run's audio clock reads 0 or early: in every scene, and
// where such readings were seen to change the scene.
const Zero_Readings = ['3:20', '11:11', '20:54', '24:33', '31:44'];
const Early_Readings = ['6:5', '13:40', '21:63', '27:10', '33:2'];

let passed = 0, failed = 0;
function check(ok, what) {
    console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
    ok ? ++passed : ++failed;
}

const Types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };
const served = [];              // every file asked for, in order
const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    served.push(name);
    const file = path.join(web_dir, name);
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

async function Open(query, options = { viewport: { width: 1280, height: 720 } }) {
    const page = await browser.newPage(options);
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
    const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    page.on('pageerror', error => console.log('page error:', error.message));
    // Every text the loading line shows.
    await page.addInitScript(() => {
        window.loading_said = [];
        addEventListener('DOMContentLoaded', () => {
            const line = document.getElementById('message');
            new MutationObserver(() => window.loading_said.push(line.textContent)).observe(line, { childList: true });
        });
    });
    await page.goto(`${site}/index.html`);
    await page.waitForSelector('#button:not([hidden])', { timeout: 60000 });
    const loading = await page.evaluate(() => window.loading_said);
    const Loading_Line = /^Loading: ([\d.]+) of ([\d.]+) MB, (\d+)%$/;
    const percents = loading.filter(text => Loading_Line.test(text)).map(text => Number(Loading_Line.exec(text)[3]));
    check(percents.length > 2 && percents[0] === 0 && percents.at(-1) === 100 &&
          percents.every((percent, i) => i === 0 || percent >= percents[i - 1]) && loading.at(-1) === '',
          `loading shows bytes and percent from 0 to 100 (${percents.length} steps, "${loading.find(text => / [1-9]\d%/.test(text))}")`);
    console.log(`info: the play button shows ${Date.now() - opening} ms after the page was asked for`);
    const letterbox = await page.evaluate(() => {
        const pixels = document.getElementById('show').getContext('2d').getImageData(0, 0, 640, 480).data;
        let lit = 0;
        for (let i = 0; i < pixels.length; i += 4)
            lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 60 ? 1 : 0;
        const warning = document.getElementById('warning');
        return { lit, text: document.getElementById('button').textContent,
                 warned: !warning.hidden && warning.offsetHeight > 0 && warning.textContent };
    });
    check(letterbox.lit > 20000 && letterbox.text === 'Play',
          `the page shows the letterbox (${letterbox.lit} lit pixels) and a "${letterbox.text}" button`);
    check(/^Photosensitivity warning\. .*tunnel.*warped picture/s.test(letterbox.warned || ''),
          'the photosensitivity warning, naming the tunnel and the warped picture, shows before Play');
    // The reference module for the position check is loaded before the show
    // starts, so that its start-up does not hold up the show's frames.
    await page.evaluate(async () => {
        window.show_page.reference = await window.Exact_Player.load(window.show_page.module_bytes);
    });
    // Escape before the show starts would end it on its first frame.
    await page.keyboard.press('Escape');
    await page.click('#button');
    check(await page.evaluate(() => document.getElementById('warning').hidden), 'the warning goes with the click');
    await page.waitForTimeout(1500);
    const first_block = await page.evaluate(() => window.show_page.heard_rows.rows[0].frame);
    // The row heard, as a row count, against the row the module is at after
    // the frames the audio clock has played since the first block.
    const sample = () => page.evaluate(async first_block => {
        const p = window.show_page;
        const word = p.sound_position();
        const played = Math.floor(p.heard_frame() - first_block);
        const at = w => (w & 0xFFFF) * 64 + (w >>> 16);
        const lag = (p.audio.currentTime * p.audio.sampleRate - p.heard_frame()) / p.audio.sampleRate * 1000;
        const module = { word: 0, add(frame, word) { this.word = word; } };
        p.reference.render_to(played, module);
        return { heard: at(word), expected: at(module.word), seconds: p.audio.currentTime, lag,
                 ended: p.ended_with, cursor: getComputedStyle(document.getElementById('show')).cursor };
    }, first_block);
    const positions = [];
    for (let i = 0; i < 10; ++i) {
        positions.push(await sample());
        await page.waitForTimeout(500);
    }
    check(positions[0].ended === null && positions[0].cursor === 'none',
          `Escape pressed before the click is dropped: the show plays (ended: ${positions[0].ended}), ` +
          `the pointer hidden over it (${positions[0].cursor})`);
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

    // Space pauses: no frame comes, the show's clock and the audio clock stand
    // still and the address names the row shown; Space again goes on with the
    // two clocks moving alike.
    const moment = () => page.evaluate(() => {
        const p = window.show_page;
        return { frames: p.frames.length, clock: p.now(), heard: p.heard_frame() / p.audio.sampleRate * 1000,
                 audio: p.audio.state, address: location.hash, text: p.position.text };
    });
    await page.keyboard.press('Space');
    await page.waitForTimeout(300);
    const paused_from = await moment();
    await page.waitForTimeout(1500);
    const paused_to = await moment();
    await page.keyboard.press('Space');
    await page.waitForTimeout(1500);
    const resumed = await moment();
    check(paused_to.frames === paused_from.frames && paused_to.clock === paused_from.clock &&
          paused_to.heard === paused_from.heard && paused_to.audio === 'suspended' &&
          paused_to.address === '#' + paused_to.text,
          `paused for 1.5 s at ${paused_to.address}: ${paused_to.frames - paused_from.frames} frames, the clock moved ` +
          `${(paused_to.clock - paused_from.clock).toFixed(0)} ms and the audio heard ` +
          `${(paused_to.heard - paused_from.heard).toFixed(0)} ms (audio ${paused_to.audio}; playing ${paused_to.text})`);
    const paused_apart = (resumed.clock - paused_to.clock) - (resumed.heard - paused_to.heard);
    check(resumed.frames - paused_to.frames > 60 && resumed.audio === 'running' && Math.abs(paused_apart) < 100,
          `resumed: ${resumed.frames - paused_to.frames} frames in 1.5 s, the show's clock and the audio apart by ` +
          `${paused_apart.toFixed(0)} ms; the address now ${resumed.address}`);
    const overlay = async () => {
        await page.keyboard.press('F1');
        await page.waitForTimeout(200);
        return page.evaluate(() => ({ shown: !document.getElementById('overlay').hidden,
                                      text: document.getElementById('overlay').textContent }));
    };
    const overlay_on = await overlay(), overlay_off = await overlay();
    check(overlay_on.shown && /^PLAYING \d+:\d\d  READ \d+:\d\d\nSCENE 0\n[\d.]+ FPS\nFRAME [\d.]+ MS\nSOUND [-+]\d+ MS/.test(overlay_on.text) &&
          !overlay_off.shown, `F1 shows the overlay and hides it again: ${JSON.stringify(overlay_on.text)}`);

    // The output clock read every 2 ms for 3 s, while the show reads it too;
    // every third reading is 29 ms early, 0, or not there yet.
    const unsteady = await page.evaluate(async () => {
        const p = window.show_page;
        const audio = p.audio;
        const steady = audio.getOutputTimestamp;
        let readings = 0;
        audio.getOutputTimestamp = function () {
            const stamp = steady.call(this);
            switch (readings++ % 9) {
            case 2: return { contextTime: stamp.contextTime - 0.029, performanceTime: stamp.performanceTime };
            case 5: return { contextTime: 0, performanceTime: stamp.performanceTime };
            case 8: return { contextTime: 0, performanceTime: 0 };
            default: return stamp;
            }
        };
        const at = w => (w & 0xFFFF) * 64 + (w >>> 16);
        let frame_back = 0, row_back = 0, zeros = 0, reads = 0, last_frame = p.heard_frame(), last_row = at(p.sound_position());
        const until = performance.now() + 3000;
        while (performance.now() < until) {
            await new Promise(next => setTimeout(next, 2));
            const frame = p.heard_frame(), word = p.sound_position();
            frame_back += frame < last_frame ? 1 : 0;
            row_back += at(word) < last_row ? 1 : 0;
            zeros += word === 0 ? 1 : 0;
            last_frame = frame;
            last_row = at(word);
            ++reads;
        }
        audio.getOutputTimestamp = steady;
        return { readings, reads, frame_back, row_back, zeros, last_row };
    });
    check(unsteady.frame_back === 0 && unsteady.row_back === 0 && unsteady.zeros === 0 && unsteady.last_row > 0,
          `with ${unsteady.readings} output clock readings, a third of them early or 0, the frame heard went back ` +
          `${unsteady.frame_back} times and the row ${unsteady.row_back} times in ${unsteady.reads} reads, ` +
          `and read 0:0 ${unsteady.zeros} times`);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#button:not([hidden])', { timeout: 5000 });
    const ended = await page.evaluate(() => ({ code: window.show_page.ended_with, text: document.getElementById('button').textContent,
                                               cursor: getComputedStyle(document.getElementById('show')).cursor }));
    check(ended.code === 0 && ended.text === 'Replay' && ended.cursor !== 'none',
          `Escape ends the show (code ${ended.code}), offers "${ended.text}" and shows the pointer (${ended.cursor})`);
    await page.close();

    // Real time, hidden at order 35 for longer than the rest of the order.
    // Headless Chromium keeps every page visible, so the page is told it is
    // hidden the way a browser tells it. The music is moved on to 34:48.
    const hiding = await Open('');
    await hiding.waitForSelector('#button:not([hidden])', { timeout: 60000 });
    await hiding.click('#button');
    await hiding.waitForTimeout(500);
    await hiding.evaluate(() => window.show_page.sound_seek(34, 48));
    await hiding.waitForFunction(() => {
        const word = window.show_page.sound_position();
        return (word & 0xFFFF) === 35 && word >>> 16 >= 8;
    }, null, { timeout: 10000 });
    const state = () => hiding.evaluate(() => {
        const p = window.show_page;
        return { frames: p.frames.length, clock: p.now(), heard: p.heard_frame() / p.audio.sampleRate * 1000,
                 word: p.sound_position(), audio: p.audio.state, ended: p.ended_with, time: performance.now() };
    });
    const Visibility = hidden => hiding.evaluate(hidden => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => hidden ? 'hidden' : 'visible' });
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
        document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const Show = w => `${w & 0xFFFF}:${String(w >>> 16).padStart(2, '0')}`;
    const before = await state();
    await Visibility(true);
    await hiding.waitForTimeout(300);
    const hidden_from = await state();
    await hiding.waitForTimeout(6500);
    const hidden_to = await state();
    await Visibility(false);
    await hiding.waitForTimeout(1000);
    const shown = await state();
    check(hidden_to.frames === hidden_from.frames && hidden_to.clock === hidden_from.clock &&
          hidden_to.heard === hidden_from.heard && hidden_to.word === hidden_from.word && hidden_to.audio === 'suspended' &&
          hidden_to.ended === null,
          `hidden at ${Show(hidden_from.word)} for 6.5 s: ${hidden_to.frames - hidden_from.frames} frames shown, the ` +
          `show's clock moved ${(hidden_to.clock - hidden_from.clock).toFixed(0)} ms and the audio heard ` +
          `${(hidden_to.heard - hidden_from.heard).toFixed(0)} ms (audio ${hidden_to.audio}), the show not ended`);
    await hiding.waitForFunction(() => window.show_page.ended_with !== null, null, { timeout: 15000 });
    const end = await state();
    const last_rendered = await hiding.evaluate(() => window.show_page.heard_rows.rows.at(-1)?.word ??
                                                      window.show_page.heard_rows.word);
    // The audio context takes a moment to stop.
    await hiding.waitForTimeout(300);
    const stopped = await state();
    await hiding.waitForTimeout(1000);
    const after_end = await state();
    // From before hiding to a second after showing, the show's clock and the
    // audio heard moved on alike: they waited together.
    const apart = (shown.clock - before.clock) - (shown.heard - before.heard);
    check(end.ended === 0 && (end.word & 0xFFFF) === 36 && (last_rendered & 0xFFFF) === 36 && last_rendered >>> 16 <= 1 &&
          after_end.heard === stopped.heard && Math.abs(apart) < 100,
          `shown again, the show ended (code ${end.ended}) ${((end.time - hidden_to.time) / 1000).toFixed(1)} s later at ` +
          `${Show(end.word)} heard, the music rendered to ${Show(last_rendered)} and then stopped ` +
          `(${(after_end.heard - stopped.heard).toFixed(0)} ms heard in the second after); a second after ` +
          `showing, the show's clock ${apart >= 0 ? 'ahead of' : 'behind'} the audio by ${Math.abs(apart).toFixed(0)} ms`);
    await hiding.close();

    // A start elsewhere records its first frame: in real time, on the keys,
    // each is the record's first frame at that row.
    const First_Frame = at => {
        const [order, row] = at.split(':').map(Number);
        return Record.find(frame => frame.order === order && frame.row === row);
    };
    const Same_Frame = (frame, at, expected = First_Frame(at)) => {
        return frame && frame.index === expected.index && frame.order === expected.order && frame.row === expected.row &&
               frame.hash === expected.hash;
    };
    const Frame_Text = frame => frame ? `frame ${frame.index} ${frame.order}:${frame.row} ${frame.hash}` : 'none';
    const keys_from = served.length;
    const keys = await Open('?autoplay#3:0');
    const Starts = count => keys.waitForFunction(count => window.show_page.record.length >= count &&
                                                         window.show_page.position !== null, count, { timeout: 60000 });
    const Keyed = async (key, count) => {
        if (key)
            await keys.keyboard.press(key);
        await Starts(count);
        await keys.waitForTimeout(300);
        return keys.evaluate(() => ({ frame: window.show_page.record.at(-1), address: location.hash,
                                      order: window.show_page.position.order }));
    };
    let asked_before = null;
    for (const [key, at, count] of [[null, '3:0', 1], ['ArrowRight', '4:0', 2], ['ArrowLeft', '3:0', 3]]) {
        const started = await Keyed(key, count);
        asked_before ??= served.length;
        check(Same_Frame(started.frame, at) && started.address.startsWith(`#${at.split(':')[0]}:`),
              `${key ? key + ' starts' : '#3:0 opens'} on ${Frame_Text(started.frame)}, the record's first at ${at}; ` +
              `the address follows: ${started.address}`);
    }
    // The seek bar: the row under the pointer, and a click starts there.
    const Row_Share = (order, row) => (order * 64 + row + 0.5) / (36 * 64);
    await keys.mouse.move(10, 10);
    const seek = await keys.locator('#seek').boundingBox();
    await keys.mouse.move(seek.x + seek.width * Row_Share(2, 32), seek.y + seek.height / 2);
    const tip = await keys.evaluate(() => document.getElementById('tip').textContent);
    await keys.mouse.click(seek.x + seek.width * Row_Share(2, 32), seek.y + seek.height / 2);
    const sought = await Keyed(null, 4);
    check(tip === '2:32' && Same_Frame(sought.frame, '2:32'),
          `the seek bar shows ${tip} under the pointer, and a click there starts on ${Frame_Text(sought.frame)}`);
    await keys.keyboard.press('Home');
    await keys.waitForFunction(() => window.show_page.position?.order === 0, null, { timeout: 10000 });
    const home = await keys.evaluate(() => ({ records: window.show_page.record.length, address: location.hash,
                                              playing: window.show_page.position.text }));
    check(home.records === 4 && home.address.startsWith('#0:'),
          `Home starts from the beginning: playing ${home.playing}, the address ${home.address}, ${home.records} starts recorded`);
    // Four starts elsewhere and a replay, and nothing is downloaded again.
    await keys.keyboard.press('Escape');
    await keys.waitForSelector('#button:not([hidden])', { timeout: 5000 });
    await keys.click('#button');
    await keys.waitForFunction(() => window.show_page.position !== null, null, { timeout: 10000 });
    check(served.length === asked_before && served.slice(keys_from).filter(name => name === '/zizo.data').length === 1,
          `after the first start, Right, Left, the seek bar, Home and a replay asked for ${served.length - asked_before} files ` +
          `(${served.slice(asked_before).join(', ')})`);
    // The strip of the spans that flash: as many as the analysis found, all
    // in the tunnel and the warped picture (orders 10 to 29).
    const strip = await keys.evaluate(async () => ({
        spans: (await (await fetch('flashes.json')).json()).spans.length,
        marks: [...document.querySelectorAll('#flashes span')].map(mark => parseFloat(mark.style.left) * 36 / 100),
    }));
    check(strip.spans > 0 && strip.marks.length === strip.spans && strip.marks.every(order => order >= 10 && order < 30),
          `the seek bar marks the ${strip.marks.length} spans that flash, from order ` +
          `${Math.min(...strip.marks).toFixed(1)} to ${Math.max(...strip.marks).toFixed(1)}`);
    // Share: the link to the row shown reopens it.
    await keys.waitForTimeout(1000);
    await keys.mouse.move(10, 10);
    await keys.click('#share');
    await keys.waitForFunction(() => document.getElementById('notice').textContent !== '', null, { timeout: 5000 });
    const shared = await keys.evaluate(() => ({ link: window.show_page.shared, said: document.getElementById('notice').textContent }));
    const again = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    await again.goto(shared.link);
    await again.waitForFunction(() => window.show_page.record.length > 0, null, { timeout: 60000 });
    const reopened = await again.evaluate(() => window.show_page.record[0]);
    const shared_at = shared.link.replace(/.*#/, '');
    check(shared.said.endsWith(shared.link) && Same_Frame(reopened, shared_at),
          `Share says "${shared.said}", and the link opens on ${Frame_Text(reopened)}`);
    await again.close();
    await keys.close();

    // Snapshots: in exact mode #13:10 runs unshown from the beginning, and
    // Left, and Left again, each restore a snapshot taken on the way and run
    // unshown from there; every frame after each start is the record's. The
    // tunnel draws on its last frame, so a snapshot that missed the frame
    // loop's own state would show there.
    const restoring = await Open('?exact&autoplay#13:10');
    await restoring.waitForFunction(() => window.show_page.record.length > 0, null, { timeout: 60000 });
    const seek_times = [];
    for (const order of [12, 11]) {
        const asked = Date.now();
        await restoring.keyboard.press('ArrowLeft');
        await restoring.waitForFunction(order => window.show_page.record.some(frame => frame.order === order),
                                        order, { timeout: 60000, polling: 50 });
        seek_times.push(Date.now() - asked);
    }
    await restoring.waitForTimeout(2000);
    const restored = await restoring.evaluate(() => ({ record: window.show_page.record, restores: window.show_page.restores }));
    const unlike = restored.record.filter(frame => !Same_Frame(frame, null, Record[frame.index]));
    const firsts = [12, 11].map(order => restored.record.find(frame => frame.order === order));
    check(restored.restores === 2 && unlike.length === 0 && Same_Frame(firsts[0], '12:0') && Same_Frame(firsts[1], '11:0'),
          `two snapshots restored (${restored.restores}) for Left from 13:10 and from 12:0, starting on ` +
          `${firsts.map(Frame_Text).join(' and ')}, in ` +
          `${seek_times.map(time => (time / 1000).toFixed(1)).join(' and ')} s; ${unlike.length} of the ` +
          `${restored.record.length} frames after each start differ from the record` +
          (unlike.length ? `, first ${Frame_Text(unlike[0])}` : ''));
    await restoring.close();

    // The gentle mode from 10:20: the desktop capture's frames, the first as
    // drawn and the flashing ones calmed.
    const gentle = await Open('?exact&autoplay#10:20&gentle');
    await gentle.waitForFunction(count => window.show_page.record.length >= count, Gentle_Record.length,
                                 { timeout: 300000, polling: 500 });
    const calmed = (await gentle.evaluate(() => window.show_page.record)).slice(0, Gentle_Record.length);
    await gentle.close();
    const unlike_gentle = calmed.filter((frame, i) => !Same_Frame(frame, null, Gentle_Record[i]));
    const drawn_as_is = calmed.filter(frame => Same_Frame(frame, null, Record[frame.index])).length;
    check(unlike_gentle.length === 0 && calmed[0]?.index === Gentle_Record[0].index && drawn_as_is < calmed.length,
          `#10:20&gentle: ${unlike_gentle.length} of ${calmed.length} frames differ from the desktop's gentle ` +
          `capture` + (unlike_gentle.length ? `, first ${Frame_Text(unlike_gentle[0])}` : '') +
          `; ${calmed.length - drawn_as_is} calmed`);

    // On a phone, upright and on its side: the picture as wide or as high as
    // the screen, the controls faded until a tap, each inside the screen and
    // none over another, below the picture when upright; a tap on pause
    // pauses and another resumes; a double tap on the picture asks for full
    // screen.
    for (const [width, height] of [[390, 844], [844, 390]]) {
        // Before Play, the warning wholly on the screen and above the button.
        const waiting = await Open('', { viewport: { width, height }, hasTouch: true, isMobile: true });
        await waiting.waitForFunction(() => document.getElementById('button').offsetHeight > 0, null, { timeout: 60000 });
        const [warned, button] = await waiting.evaluate(() => ['warning', 'button'].map(
            id => document.getElementById(id).getBoundingClientRect().toJSON()));
        await waiting.close();
        check(warned.top >= 0 && warned.bottom <= button.top,
              `${width}x${height}: the warning (${Math.round(warned.top)} to ${Math.round(warned.bottom)}) ends ` +
              `above the Play button (from ${Math.round(button.top)})`);
        const phone = await Open('?autoplay', { viewport: { width, height }, hasTouch: true, isMobile: true });
        await phone.waitForFunction(() => window.show_page.position !== null, null, { timeout: 60000 });
        await phone.evaluate(() => {
            window.full_screen_asked = 0;
            document.documentElement.requestFullscreen = async () => { ++window.full_screen_asked; };
        });
        await phone.waitForTimeout(3500);
        const Faded = () => phone.evaluate(() => document.getElementById('controls').classList.contains('faded'));
        const faded = await Faded();
        await phone.touchscreen.tap(width / 2, height / 3);
        await phone.waitForTimeout(500);
        const layout = await phone.evaluate(() => {
            const Box = element => element.getBoundingClientRect();
            const parts = [...document.querySelectorAll('#controls > *')].filter(part => Box(part).width > 0)
                .map(part => ({ id: part.id, box: Box(part) }));
            return { picture: Box(document.getElementById('show')), bar: Box(document.getElementById('controls')), parts };
        });
        const shown = !await Faded();
        const Inside = box => box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;
        const Apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
        const overlaps = layout.parts.flatMap((a, i) => layout.parts.slice(i + 1).filter(b => !Apart(a.box, b.box))
                                                                      .map(b => `${a.id}/${b.id}`));
        const upright = height > width;
        check(faded && shown && layout.parts.length >= 6 && layout.parts.every(part => Inside(part.box)) &&
              overlaps.length === 0 && (upright ? Math.round(layout.picture.width) === width &&
                                                  layout.bar.top >= layout.picture.bottom
                                                : Math.round(layout.picture.height) === height),
              `${width}x${height}: the controls faded (${faded}) until a tap shows them (${shown}); the picture ` +
              `${layout.picture.width.toFixed(0)}x${layout.picture.height.toFixed(0)} at ${layout.picture.top.toFixed(0)}, ` +
              `the bar from ${layout.bar.top.toFixed(0)}; ${layout.parts.map(part => part.id).join(', ')} inside the ` +
              `screen, overlapping: ${overlaps.join(', ') || 'none'}`);
        const Frames = () => phone.evaluate(() => window.show_page.frames.length);
        const pause = await phone.locator('#pause').boundingBox();
        await phone.touchscreen.tap(pause.x + pause.width / 2, pause.y + pause.height / 2);
        await phone.waitForTimeout(300);
        const paused_at = await Frames();
        await phone.waitForTimeout(700);
        const paused_still = await Frames();
        await phone.touchscreen.tap(pause.x + pause.width / 2, pause.y + pause.height / 2);
        await phone.waitForTimeout(700);
        const going = await Frames();
        await phone.touchscreen.tap(width / 2, height / 3);
        await phone.waitForTimeout(80);
        await phone.touchscreen.tap(width / 2, height / 3);
        await phone.waitForTimeout(300);
        const asked = await phone.evaluate(() => window.full_screen_asked);
        check(paused_still === paused_at && going > paused_still && asked === 1,
              `${width}x${height}: a tap on pause holds the frames (${paused_still - paused_at} in 0.7 s), another ` +
              `resumes them (${going - paused_still}); a double tap asks for full screen ${asked} time(s)`);
        await phone.close();
    }

    // Addresses the show cannot reach.
    for (const [address, why] of [['#36:0', /order wants a whole number from 0 to 35, not "36"/],
                                  ['#3:64', /row wants a whole number from 0 to 63, not "64"/],
                                  ['#later', /wants ORDER:ROW, for example 22:0, not "later"/],
                                  ['#%E0%A4', /wants ORDER:ROW, for example 22:0, not "%E0%A4"/]]) {
        const bad = await Open('?autoplay' + address);
        await bad.waitForFunction(() => window.show_page.position !== null, null, { timeout: 60000 });
        const said = await bad.evaluate(() => ({ notice: document.getElementById('notice').textContent,
                                                 order: window.show_page.position.order,
                                                 records: window.show_page.record.length }));
        check(why.test(said.notice) && /from the beginning/.test(said.notice) && said.order === 0 && said.records === 0,
              `${address} starts from the beginning (order ${said.order}) and says "${said.notice}"`);
        await bad.close();
    }

    // Exact mode, the whole show, frame by frame against the record; and
    // beside it the same with the clock reading 0 or early, against the
    // first run.
    const Exact_Run = async readings => {
        const started = Date.now();
        const exact = await Open('?exact&autoplay' + readings);
        await exact.waitForFunction(() => window.show_page.ended_with !== null, null, { timeout: 300000, polling: 1000 });
        const result = await exact.evaluate(() => ({ record: window.show_page.record, code: window.show_page.ended_with,
                                                    work: window.show_page.frames.map(frame => frame[1]) }));
        await exact.close();
        console.log(`info: the exact run took ${((Date.now() - started) / 1000).toFixed(0)} s`);
        return result;
    };
    const Compare = (mine, theirs, against) => {
        const at = f => `frame ${f.index} (${f.order}:${String(f.row).padStart(2, '0')}, scene ${f.slot})`;
        const count = Math.min(mine.length, theirs.length);
        let first_place = null, first_picture = null, places = 0, pictures = 0;
        for (let i = 0; i < count; ++i) {
            const a = mine[i], b = theirs[i];
            if (a.index !== b.index || a.order !== b.order || a.row !== b.row || a.slot !== b.slot) {
                first_place ??= `${at(a)} where ${against} has ${at(b)}`;
                ++places;
            } else if (a.hash !== b.hash) {
                first_picture ??= `${at(a)}: picture ${a.hash}, ${against} ${b.hash}`;
                ++pictures;
            }
        }
        check(mine.length === theirs.length && places === 0,
              `${mine.length} frames against ${against}'s ${theirs.length}: ${places} differ in the row heard or ` +
              `the scene${first_place ? ', first ' + first_place : ''}`);
        check(pictures === 0, `${pictures} frames differ in the picture from ${against}'s` +
              (first_picture ? `, first ${first_picture}` : ''));
    };
    // Beside them, links far into the show.
    const Far_Start = async at => {
        const started = Date.now();
        const far = await Open(`?autoplay#${at}`);
        await far.waitForFunction(() => window.show_page.record.length > 0, null, { timeout: 300000, polling: 500 });
        const frame = await far.evaluate(() => window.show_page.record[0]);
        check(Same_Frame(frame, at), `#${at} opens on ${Frame_Text(frame)}, the record's first at ${at}, ` +
                                     `${((Date.now() - started) / 1000).toFixed(0)} s after the page was asked for`);
        await far.close();
    };
    const [clean, unsteady_run] = await Promise.all([
        Exact_Run(''), Exact_Run(`&zero=${Zero_Readings.join(',')}&back=${Early_Readings.join(',')}`),
        Far_Start('22:0').then(() => Far_Start('35:40'))]);
    check(clean.code === 0, `the exact run ends with code ${clean.code}`);
    console.log(`info: frame work in exact mode, the whole show, beside another run, ${Spread(clean.work)}`);
    Compare(clean.record, Record, 'the record');
    console.log(`info: the clock read 0 on reaching ${Zero_Readings.join(', ')} and 29 ms early on reaching ` +
                `${Early_Readings.join(', ')}`);
    Compare(unsteady_run.record, clean.record, 'the run with a steady clock');
} catch (failure) {
    check(false, String(failure.stack || failure));
} finally {
    await browser.close();
    server.close();
}
console.log(`web test: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
