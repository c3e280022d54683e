// The page around the show: the canvas, the play and replay buttons, full
// screen, the keys, the 60 Hz pacing on animation frames, and the sound in an
// AudioWorklet. The program (zizo.js and zizo.wasm, built by Tools/web.sh)
// reaches all of it through Module.page.
//
// The query string: ?nosound plays muted; ?exact steps the clock by exactly
// one frame period at every frame and takes the music position from the
// frames, unpaced and silent, and keeps a line of the show's record for every
// frame, so that the show can be compared with zizo-capture's. For the
// browser test, ?exact&zero=11:11&back=20:54,31:44 makes the audio clock read
// 0, or 29 ms early, once on reaching each of those rows, as a real audio
// output clock sometimes does.
//
// The address names where the show starts (#22:0) and follows it while it
// plays, so that it can be shared. The keys are the desktop player's: Space
// pauses, Right and Left go one order on or back, Home to the start, F1 shows
// the overlay, F11 full screen, Escape ends. A start elsewhere is a fresh
// program, which runs unshown to it.
//
// While the page is hidden, or paused, the show and its music wait together,
// and the show's clock stands still.

import { Controls } from './controls.js';
import { Snapshots } from './snapshots.js';

const Period = 1000 / 60;
const Sample_Rate = 44100;
const Early_Reading = 0.029 * Sample_Rate;
const query = new URLSearchParams(location.search);
const canvas = document.getElementById('show');
const context = canvas.getContext('2d', { alpha: false });
const button = document.getElementById('button');
const message = document.getElementById('message');
const warning = document.getElementById('warning');
const notice = document.getElementById('notice');
const overlay = document.getElementById('overlay');
// The address changes at most this often, as browsers limit how often it may.
const Address_Interval = 250;

const Keys = { Escape: 0x1B, Enter: 0x0D, NumpadEnter: 0x0D };
function Virtual_Key(event) {
    if (event.code in Keys)
        return Keys[event.code];
    if (/^Key[A-Z]$/.test(event.code))
        return event.code.charCodeAt(3);
    if (/^Digit[0-9]$/.test(event.code))
        return event.code.charCodeAt(5);
    return 0;
}

// #gentle in the address, alone or beside other words joined by &, asks for
// the gentle mode; the show reads it when it starts.
// The address's words after #; one whose escapes do not decode is taken as
// typed, so that the show says it cannot read it rather than stop.
function Address_Words() {
    const text = location.hash.slice(1);
    try {
        return decodeURIComponent(text).split('&');
    } catch {
        return text.split('&');
    }
}
function Gentle() { return Address_Words().includes('gentle'); }

// The address of a moment, keeping the gentle mode when it is on.
function Moment_Address(text) { return '#' + text + (Gentle() ? '&gentle' : ''); }

function Show_Gentle() {
    document.getElementById('gentle').textContent = Gentle() ? 'the gentle mode is on' : 'play gently';
}

function Toggle_Full_Screen() {
    if (document.fullscreenElement)
        document.exitFullscreen();
    else
        document.documentElement.requestFullscreen().catch(() => {});
}

function Rows_Of(text) {
    return (text || '').split(',').filter(Boolean).map(at => {
        const [order, row] = at.split(':').map(Number);
        return { order, row };
    });
}

function Reached(word, { order, row }) {
    const heard_order = word & 0xFFFF, heard_row = word >>> 16;
    return heard_order > order || (heard_order === order && heard_row >= row);
}

// Which row is heard at a frame of the audio clock, from the row each
// rendered block starts at. The answer moves on with the clock and never
// back: a reading earlier than one before it, or before the first block is
// heard, gets the row last handed out.
class Heard_Rows {
    constructor(word = 0) {
        this.rows = [];
        this.next = 0;
        this.word = word;
    }

    add(frame, word) { this.rows.push({ frame, word }); }

    at(frame) {
        while (this.next < this.rows.length && this.rows[this.next].frame <= frame)
            this.word = this.rows[this.next++].word;
        if (this.next > 4096) {
            this.rows.splice(0, this.next);
            this.next = 0;
        }
        return this.word;
    }
}

// Every start, the first and each replay, is warned of.
function Show_Button(text) {
    warning.hidden = false;
    message.textContent = '';
    button.textContent = text;
    button.hidden = false;
}

class Page {
    constructor() {
        this.exact = query.has('exact');
        this.command_line = query.has('nosound') ? '-nosound' : '';
        this.keys = [];
        this.opened = performance.now();
        this.due = 0;
        this.started = null;           // resolves when the play button is pressed
        this.start = () => {};
        this.audio = null;
        this.sound = null;
        this.sound_reason = '';
        this.replies = [];
        this.heard_rows = new Heard_Rows();
        this.heard = 0;                // the audio clock's last reading, in frames
        this.frames = [];              // per shown frame: [shown at, milliseconds of work]
        this.resumed = null;
        this.exact_player = null;
        this.record = [];              // exact mode: {index, order, row, slot, hash} per frame
        this.early_readings = [...Rows_Of(query.get('zero')).map(at => ({ ...at, reading: () => 0 })),
                               ...Rows_Of(query.get('back')).map(at => ({ ...at, reading: samples => samples - Early_Reading }))];
        this.running = false;          // from the play button to the end
        this.cursor_hidden = false;
        this.holds = new Set();        // why the show waits: 'hidden', 'paused'
        this.hidden_at = null;         // when the show began to wait, while it does
        this.hidden_for = 0;           // milliseconds the show has waited
        this.start_text = Address_Words().filter(word => word !== 'gentle').join('&');
        this.fast = null;              // {order, start} while the show runs unshown to its start
        this.jump_asked = false;
        this.position = null;          // {order, row, text, read, slot} playing, as the program tells
        this.addressed_at = -Infinity;
        this.addressed_order = -1;
        this.slots = [];               // the scene of every order
        this.sound_base = null;
        this.restores = 0;             // snapshots restored, for the browser test
        this.on_shown = [];
        this.finished = null;
        this.finish = () => {};
        this.ended_with = null;
        this.replaying = false;
        addEventListener('keydown', event => this.key(event, true));
        addEventListener('keyup', event => this.key(event, false));
        this.controls = new Controls(this);
        this.user_volume = 1;          // the viewer's, times the program's
        this.muted = false;
        this.program_volume = 1;
        canvas.addEventListener('dblclick', () => { if (this.controls.by_mouse()) Toggle_Full_Screen(); });
        button.addEventListener('click', () => this.pressed());
        document.addEventListener('visibilitychange', () => this.visibility_changed());
        addEventListener('hashchange', Show_Gentle);
        Show_Gentle();
    }

    get gentle() { return Gentle(); }

    key(event, down) {
        const Page_Keys = {
            F11: Toggle_Full_Screen,
            F1: () => this.toggle_overlay(),
            Space: () => this.toggle_pause(),
            Home: () => this.jump(0, 0),
            Right: () => this.jump(Math.min(this.order_now() + 1, this.slots.length - 1), 0),
            Left: () => this.jump(Math.max(this.order_now() - 1, 0), 0),
        };
        const name = event.code.replace(/^Arrow/, '');
        if (name in Page_Keys) {
            if (down && !event.repeat && (this.running || name === 'F11'))
                Page_Keys[name]();
            event.preventDefault();
            return;
        }
        // The show meets Escape at its next frame, so a pause gives way.
        if (event.code === 'Escape' && down)
            this.release('paused');
        // Keys pressed before the play button would wait in the queue and
        // act on the show's first frame.
        const code = Virtual_Key(event);
        if (code && !event.repeat && this.running)
            this.keys.push((down ? 1 << 16 : 0) | code);
    }

    take_key() { return this.keys.length ? this.keys.shift() : 0; }

    say(text) { notice.textContent = text; }

    scenes(slots, rows_per_order) {
        this.slots = slots;
        this.controls.scenes(slots, rows_per_order);
    }

    paused() { return this.holds.has('paused'); }

    toggle_full_screen() { Toggle_Full_Screen(); }

    position_text(order, row) { return this.module.UTF8ToString(this.module._Web_Position_Text(order, row)); }

    set_volume(volume, muted) {
        this.user_volume = volume;
        this.muted = muted;
        this.sound_volume(this.program_volume);
    }

    // The link to the row shown, copied where the browser lets the page.
    share() {
        if (!this.position)
            return;
        const link = location.href.replace(/#.*$/, '') + Moment_Address(this.position.text);
        this.shared = link;
        const Said = text => {
            this.say(text);
            setTimeout(() => { if (notice.textContent === text) this.say(''); }, 4000);
        };
        Promise.resolve(navigator.clipboard?.writeText(link)).then(() => Said('Link copied: ' + link),
                                                                   () => Said('Link to this moment: ' + link));
    }

    order_now() { return this.position?.order ?? this.fast?.order ?? 0; }

    // A start elsewhere: the program ends at its next frame and a fresh one
    // starts there.
    jump(order, row) {
        if (!this.running)
            return;
        this.start_text = this.position_text(order, row);
        this.jump_asked = true;
        this.release('paused');
    }

    take_jump() {
        const asked = this.jump_asked;
        this.jump_asked = false;
        this.jumping ||= asked;
        return asked;
    }

    toggle_pause() {
        if (this.holds.has('paused'))
            this.release('paused');
        else {
            this.hold('paused');
            this.follow_address(true);
        }
        this.update_overlay();
        this.controls.update(this.position);
    }

    toggle_overlay() {
        overlay.hidden = !overlay.hidden;
        this.update_overlay();
    }

    // The program tells the row playing whenever it changes.
    playing(order, row, text, read, slot) {
        this.position = { order, row, text, read, slot };
        this.follow_address(this.paused());
        this.controls.update(this.position);
    }

    // At once on a pause and on a new order, else at most so often.
    follow_address(now) {
        const at = performance.now();
        if (!this.position ||
            (!now && at - this.addressed_at < Address_Interval && this.position.order === this.addressed_order))
            return;
        this.addressed_at = at;
        this.addressed_order = this.position.order;
        history.replaceState(null, '', location.pathname + location.search + Moment_Address(this.position.text));
    }

    // The desktop's overlay: the row heard and the row read, the scene, the
    // frame rate and work, and how far the sound leads the picture.
    update_overlay() {
        if (overlay.hidden || !this.position)
            return;
        const recent = this.frames.slice(-30);
        const span = recent.length > 1 ? recent[recent.length - 1][0] - recent[0][0] : 0;
        const fps = span > 0 ? (recent.length - 1) * 1000 / span : 0;
        const work = recent.length ? recent.reduce((sum, frame) => sum + frame[1], 0) / recent.length : 0;
        let lead = 0;
        if (this.audio && !this.exact) {
            const raw = this.heard_frame() / this.audio.sampleRate * 1000 - this.now();
            this.sound_base ??= raw;
            lead = raw - this.sound_base;
        }
        overlay.textContent = [`PLAYING ${this.position.text}  READ ${this.position.read}`, `SCENE ${this.position.slot}`,
                               `${fps.toFixed(1)} FPS`, `FRAME ${work.toFixed(1)} MS`,
                               `SOUND ${Math.round(lead) < 0 ? '-' : '+'}${Math.abs(Math.round(lead))} MS`,
                               this.holds.has('paused') ? 'PAUSED' : ''].join('\n');
    }

    // While the program runs unshown to its start; done once it is there.
    // A snapshot is due at the first frame of each order passed, and one is
    // restored, at the first frame, when it lies between there and the start.
    fast_forward(start, at_order, at_row, done) {
        if (done) {
            this.fast = null;
            this.snapshot_due = this.restore_due = null;
            message.textContent = '';
            this.due = 0;
            if (this.running && !this.exact)
                this.sound.port.postMessage({ command: 'play' });
            return;
        }
        if (!this.fast)
            this.fast = { order: start.order, start, at: null };
        if (at_order < 0)
            return;
        const at = { order: at_order, row: at_row };
        if (!this.fast.at)
            this.restore_due = snapshots.best(start, at);
        else if (at.order !== this.fast.at.order && !snapshots.has(at.order) && this.exact_player)
            this.snapshot_due = at;
        this.fast.at = at;
        if (this.running)
            message.textContent = `Going to ${start.text}: at ${this.position_text(at.order, at.row)}\u2026`;
    }

    // The program waits for a frame: its snapshot, or the snapshot restored
    // in its place.
    snapshot() {
        const runtime = this.runtime, player = this.exact_player;
        const program = { memory: new Uint8Array(runtime.memory().buffer, 0, this.module._Web_Memory_Used()),
                          unwound: runtime.unwound };
        snapshots.take(this.snapshot_due, program, { memory: player.openmpt.HEAPU8, state: player.state() });
        this.snapshot_due = null;
    }

    restore() {
        const snapshot = this.restore_due, runtime = this.runtime, player = this.exact_player;
        this.restore_due = null;
        if (!player || player.openmpt.HEAPU8.length !== snapshot.player.length || !player.same(snapshot.player_state))
            return;
        const memory = runtime.memory();
        if (memory.buffer.byteLength < snapshot.program.length) {
            memory.grow(Math.ceil((snapshot.program.length - memory.buffer.byteLength) / 65536));
            runtime.grown();
        }
        const restored = snapshots.restore(snapshot, new Uint8Array(memory.buffer), player.openmpt.HEAPU8);
        runtime.unwound = restored.unwound;
        player.set_state(restored.player_state);
        this.fast.at = snapshot.at;
        this.module._Web_Restored(this.fast.start.order, this.fast.start.row);
        ++this.restores;
    }

    now() { return ((this.hidden_at ?? performance.now()) - this.opened - this.hidden_for) % 4294967296; }

    // The show hides the pointer over the picture; it is there for the buttons.
    show_cursor(show) {
        this.cursor_hidden = !show;
        this.update_cursor();
    }

    update_cursor() { canvas.style.cursor = this.cursor_hidden && this.running ? 'none' : ''; }

    set_running(running) {
        this.running = running;
        this.update_cursor();
        if (running)
            this.controls.show();
        else
            this.controls.hide();
    }

    // The music stops at once; the show at its next frame, in wait_frame.
    // Once shown, the clock goes on from where it stood when the music does.
    visibility_changed() {
        if (document.visibilityState === 'hidden')
            this.hold('hidden');
        else
            this.release('hidden');
    }

    hold(reason) {
        this.holds.add(reason);
        if (this.hidden_at === null) {
            this.hidden_at = performance.now();
            if (this.running)
                this.audio?.suspend();
        }
    }

    async release(reason) {
        if (!this.holds.delete(reason) || this.holds.size > 0 || this.hidden_at === null)
            return;
        if (this.running)
            await this.audio?.resume();
        if (this.holds.size > 0 || this.hidden_at === null)
            return;
        this.hidden_for += performance.now() - this.hidden_at;
        this.hidden_at = null;
        this.on_shown.splice(0).forEach(resume => resume());
    }

    // The program's work on a frame runs from the end of one wait to this call.
    show_frame(rgba, width, height) {
        const shown = performance.now();
        if (this.resumed !== null)
            this.frames.push([shown, shown - this.resumed]);
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
        const image = new ImageData(new Uint8ClampedArray(rgba), width, height);
        context.putImageData(image, 0, 0);
        this.update_overlay();
    }

    record_frame(index, order, row, slot, hash_high, hash_low) {
        const Hex = half => (half >>> 0).toString(16).padStart(8, '0');
        this.record.push({ index, order, row, slot, hash: Hex(hash_high) + Hex(hash_low) });
    }

    // Animation frames come at the display's rate; the show takes the first
    // one due on its own 60 Hz clock. A late frame moves the deadlines on.
    async wait_frame() {
        while (this.hidden_at !== null)
            await new Promise(resume => this.on_shown.push(resume));
        // The program has unwound its stack into memory only once this call
        // has returned to it.
        if (this.restore_due || this.snapshot_due)
            await null;
        if (this.restore_due)
            this.restore();
        else if (this.snapshot_due)
            this.snapshot();
        if (this.exact || this.fast)
            return new Promise(resolve => {
                const channel = new MessageChannel();
                channel.port1.onmessage = () => { this.resumed = performance.now(); resolve(); };
                channel.port2.postMessage(0);
            });
        return new Promise(resolve => {
            const step = time => {
                if (time < this.due - 2) {
                    requestAnimationFrame(step);
                    return;
                }
                this.due = time - this.due > Period ? time + Period : this.due + Period;
                this.resumed = performance.now();
                resolve();
            };
            requestAnimationFrame(step);
        });
    }

    async sound_open() {
        if (!window.AudioContext || !window.AudioWorkletNode)
            return false;
        if (!this.audio) {
            this.audio = new AudioContext({ sampleRate: Sample_Rate, latencyHint: 'interactive' });
            await this.audio.audioWorklet.addModule('sound.worklet.js');
        }
        if (this.sound)
            this.sound.disconnect();
        this.sound = new AudioWorkletNode(this.audio, 'show-sound',
                                          { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
        this.gain = this.audio.createGain();
        this.sound.connect(this.gain).connect(this.audio.destination);
        this.sound.port.onmessage = event => this.from_sound(event.data);
        this.heard_rows = new Heard_Rows();
        return true;
    }

    from_sound(data) {
        if (data.command === 'row')
            this.heard_rows.add(data.frame, (data.order | (data.row << 16)) >>> 0);
        else
            this.replies.shift()?.(data);
    }

    ask_sound(command, transfer = []) {
        return new Promise(resolve => {
            this.replies.push(resolve);
            this.sound.port.postMessage(command, transfer);
        });
    }

    sound_volume(volume) {
        this.program_volume = volume;
        if (this.gain)
            this.gain.gain.value = this.exact || this.muted ? 0 : volume * this.user_volume;
    }

    async sound_load(bytes) {
        // The worklet takes the bytes over; exact mode and the test keep their own.
        this.module_bytes = bytes.slice();
        const reply = await this.ask_sound({ command: 'load', bytes: bytes.buffer }, [bytes.buffer]);
        this.orders = reply.orders || 0;
        this.sound_reason = reply.ok ? '' : reply.reason || 'libopenmpt cannot read it as a module';
        if (reply.ok && (this.exact || this.fast))
            this.exact_player = await Exact_Player.load(this.module_bytes);
        this.heard_rows = new Heard_Rows();
        return reply.ok;
    }

    // The show waits here, the letterbox on screen, for the play button.
    async sound_play() {
        if (!this.started)
            this.started = new Promise(resolve => { this.start = resolve; });
        if (this.replaying || query.has('autoplay'))
            this.pressed();
        else
            Show_Button('Play');
        this.replaying = false;
        await this.started;
        this.started = null;
        this.set_running(true);
        this.resumed = performance.now();
        this.due = 0;
        if (!this.exact && !this.fast)
            this.sound.port.postMessage({ command: 'play' });
    }

    // Sound may start only in the handler of the click itself.
    pressed() {
        this.pressed_at = performance.now();
        button.hidden = true;
        warning.hidden = true;
        message.textContent = '';
        this.audio?.resume();
        if (this.ended_with !== null) {
            // A replay is itself the click that starts the show.
            if (!this.jumping)
                this.start_text = '';
            this.replaying = true;
            Start_Program();
        } else {
            this.start();
        }
    }

    sound_stop() { this.sound.port.postMessage({ command: 'stop' }); }

    async sound_seek(order, row) {
        if (order < 0 || order >= this.orders)
            return false;
        await this.ask_sound({ command: 'seek', order, row });
        this.heard_rows = new Heard_Rows((order | (row << 16)) >>> 0);
        return true;
    }

    sound_unload() { this.sound.port.postMessage({ command: 'unload' }); }

    // The audio context's frame leaving the speakers now: its output clock,
    // moved on by the time since that reading; before the clock has a
    // reading, the frame being rendered less the output latency. The output
    // clock's readings sometimes step back a little, and an estimate moved on
    // from one reading can pass the next; the frame heard stays where it
    // was until the clock passes it again.
    heard_frame() {
        const stamp = this.audio.getOutputTimestamp();
        let seconds;
        if (stamp.performanceTime > 0)
            seconds = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
        else
            seconds = this.audio.currentTime - (this.audio.outputLatency || 0) - this.audio.baseLatency;
        this.heard = Math.max(this.heard, Math.min(seconds, this.audio.currentTime) * this.audio.sampleRate);
        return this.heard;
    }

    sound_position() { return this.heard_rows.at(this.heard_frame()); }

    // Exact mode: the module rendered this far is what is heard, unless the
    // test has the clock read early here.
    exact_position(samples) {
        this.exact_player.render_to(samples, this.heard_rows);
        const early = this.early_readings.findIndex(at => Reached(this.heard_rows.word, at));
        const reading = early < 0 ? samples : this.early_readings.splice(early, 1)[0].reading(samples);
        return this.heard_rows.at(reading);
    }

    ended(code, failure) {
        this.ended_with = code;
        this.set_running(false);
        this.audio?.suspend();
        if (this.jumping && code === 0 && !failure) {
            this.pressed();
            this.jumping = false;
            return;
        }
        this.jumping = false;
        Show_Button('Replay');
        message.textContent = failure ? 'The show stopped: ' + failure : '';
        this.finish({ code, failure });
    }
}

// The module rendered silently on this thread, for exact mode's positions:
// once rendered this far, which order and row is playing. Once a short read
// has ended the module, the last position stands.
class Exact_Player {
    static async load(bytes) {
        const { default: Libopenmpt } = await import('./libopenmpt.worklet.js');
        const player = new Exact_Player();
        player.openmpt = await Libopenmpt();
        const openmpt = player.openmpt;
        const file = openmpt._malloc(bytes.length);
        openmpt.HEAPU8.set(bytes, file);
        player.module = openmpt._openmpt_module_create_from_memory(file, bytes.length, 0, 0, 0);
        openmpt._openmpt_module_set_repeat_count(player.module, 0);
        player.scratch = openmpt._malloc(4 * 2 * 1024);
        player.rendered = 0;
        player.ended = false;
        return player;
    }

    // What a snapshot keeps besides the memory; a snapshot fits another
    // player only where the module and its scratch lie at the same places.
    state() { return { module: this.module, scratch: this.scratch, rendered: this.rendered, ended: this.ended }; }

    same(state) { return state.module === this.module && state.scratch === this.scratch; }

    set_state(state) {
        this.rendered = state.rendered;
        this.ended = state.ended;
    }

    // Each piece rendered adds the row playing after it to `rows`.
    render_to(samples, rows) {
        const openmpt = this.openmpt;
        while (!this.ended && this.rendered < samples) {
            const frames = Math.min(1024, samples - this.rendered);
            const got = openmpt._openmpt_module_read_float_stereo(this.module, Sample_Rate, frames, this.scratch,
                                                                 this.scratch + 4 * 1024);
            this.rendered += frames;
            if (got < frames)
                this.ended = true;
            else
                rows.add(this.rendered, (openmpt._openmpt_module_get_current_order(this.module) |
                                         (openmpt._openmpt_module_get_current_row(this.module) << 16)) >>> 0);
        }
    }
}

const page = new Page();
// The browser test reads the page's state here.
window.show_page = page;
window.Exact_Player = Exact_Player;

// The program's code and data, fetched once with their progress shown, and
// kept: a replay and every start elsewhere download nothing again.
// files.json gives their sizes as built, which a compressed transfer hides.
async function Fetch_Counted(name, counted) {
    const response = await fetch(name);
    if (!response.ok)
        throw new Error(`${name}: ${response.status} ${response.statusText}`);
    const parts = [];
    for (const reader = response.body.getReader();;) {
        const { done, value } = await reader.read();
        if (done)
            break;
        parts.push(value);
        counted(value.length);
    }
    const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    parts.reduce((at, part) => (bytes.set(part, at), at + part.length), 0);
    return bytes.buffer;
}

async function Load_Files() {
    const sizes = await (await fetch('files.json')).json();
    const total = Object.values(sizes).reduce((sum, size) => sum + size, 0);
    const bar = document.getElementById('progress');
    let received = 0;
    const counted = count => {
        received += count;
        const Megabytes = bytes => (bytes / 1e6).toFixed(1);
        const percent = Math.min(100, Math.floor(received * 100 / total));
        bar.value = percent;
        message.textContent = `Loading: ${Megabytes(received)} of ${Megabytes(total)} MB, ${percent}%`;
    };
    bar.hidden = false;
    counted(0);
    const [code, data] = await Promise.all([Fetch_Counted('zizo.wasm', counted), Fetch_Counted('zizo.data', counted)]);
    bar.hidden = true;
    message.textContent = '';
    return { code: await WebAssembly.compile(code), data };
}

let files = null;
const snapshots = new Snapshots();

function Start_Program() {
    page.ended_with = null;
    page.fast = null;
    page.position = null;
    page.addressed_at = -Infinity;
    page.sound_base = null;
    page.finished = new Promise(resolve => { page.finish = resolve; });
    // A fresh instance each time: the scenes keep their state for the
    // program's lifetime, and a replay starts from the beginning.
    // The instance's own object, for its exported functions.
    page.module = { page, print: text => console.log(text), printErr: text => console.error(text),
                instantiateWasm: (imports, receive) => {
                    WebAssembly.instantiate(files.code, imports).then(instance => receive(instance, files.code));
                    return {};
                },
                // Each instance takes its own copy, as it may change its files.
                getPreloadedPackage: () => files.data.slice(0) };
    Zizo_Show(page.module).catch(failure => page.ended(1, String(failure.stack || failure)));
}

Load_Files().then(loaded => {
    files = loaded;
    Start_Program();
    // Made with the page by the capture's flash analysis.
    fetch('flashes.json').then(response => response.json()).then(flashes => page.controls.flashes(flashes.spans))
        .catch(() => {});
}).catch(failure => { message.textContent = 'The show cannot load: ' + (failure.message || failure); });
