// The page around the show: the canvas, the play and replay buttons, full
// screen, the keys, the 60 Hz pacing on animation frames, and the sound in an
// AudioWorklet. The program (zizo.js and zizo.wasm, built by Tools/web.sh)
// reaches all of it through Module.page.
//
// The query string: ?nosound plays muted; ?exact steps the clock by exactly
// one frame period at every frame and takes the music position from the
// frames, unpaced and silent, so that frames can be compared with
// zizo-capture's (?exact&stills=22:0,30:0 keeps the first frame drawn at each
// of those rows in stills, for the browser test).

const Period = 1000 / 60;
const Sample_Rate = 44100;
const query = new URLSearchParams(location.search);
const canvas = document.getElementById('show');
const context = canvas.getContext('2d', { alpha: false });
const button = document.getElementById('button');
const message = document.getElementById('message');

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

function Toggle_Full_Screen() {
    if (document.fullscreenElement)
        document.exitFullscreen();
    else
        document.documentElement.requestFullscreen().catch(() => {});
}

function Show_Button(text) {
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
        this.rows = [];                // {frame, word}: where each rendered block starts
        this.heard = 0;
        this.frames = [];              // per shown frame: [shown at, milliseconds of work]
        this.resumed = null;
        this.exact_player = null;
        this.stills = new Map();
        this.wanted_stills = (query.get('stills') || '').split(',').filter(Boolean).map(text => {
            const [order, row] = text.split(':').map(Number);
            return { text, order, row };
        });
        this.finished = null;
        this.finish = () => {};
        this.ended_with = null;
        this.replaying = false;
        addEventListener('keydown', event => this.key(event, true));
        addEventListener('keyup', event => this.key(event, false));
        canvas.addEventListener('dblclick', Toggle_Full_Screen);
        button.addEventListener('click', () => this.pressed());
    }

    key(event, down) {
        if (event.code === 'F11') {
            if (down)
                Toggle_Full_Screen();
            event.preventDefault();
            return;
        }
        const code = Virtual_Key(event);
        if (code && !event.repeat)
            this.keys.push((down ? 1 << 16 : 0) | code);
    }

    take_key() { return this.keys.length ? this.keys.shift() : 0; }

    now() { return (performance.now() - this.opened) % 4294967296; }

    show_cursor(show) { canvas.style.cursor = show ? '' : 'none'; }

    // The program's work on a frame runs from the end of one wait to this call.
    show_frame(rgba, width, height, position) {
        const shown = performance.now();
        if (this.resumed !== null)
            this.frames.push([shown, shown - this.resumed]);
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
        const image = new ImageData(new Uint8ClampedArray(rgba), width, height);
        context.putImageData(image, 0, 0);
        if (this.exact)
            this.keep_stills(image, position);
    }

    keep_stills(image, position) {
        const order = position & 0xFFFF, row = position >>> 16;
        for (const still of this.wanted_stills)
            if (!this.stills.has(still.text) && (order > still.order || (order === still.order && row >= still.row)))
                this.stills.set(still.text, image.data.slice());
    }

    // Animation frames come at the display's rate; the show takes the first
    // one due on its own 60 Hz clock. A late frame moves the deadlines on.
    wait_frame() {
        if (this.exact)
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
        this.rows = [];
        this.heard = 0;
        return true;
    }

    from_sound(data) {
        if (data.command === 'row')
            this.rows.push({ frame: data.frame, word: (data.order | (data.row << 16)) >>> 0 });
        else
            this.replies.shift()?.(data);
    }

    ask_sound(command, transfer = []) {
        return new Promise(resolve => {
            this.replies.push(resolve);
            this.sound.port.postMessage(command, transfer);
        });
    }

    sound_volume(volume) { if (this.gain) this.gain.gain.value = this.exact ? 0 : volume; }

    async sound_load(bytes) {
        // The worklet takes the bytes over; exact mode and the test keep their own.
        this.module_bytes = bytes.slice();
        const reply = await this.ask_sound({ command: 'load', bytes: bytes.buffer }, [bytes.buffer]);
        this.orders = reply.orders || 0;
        this.sound_reason = reply.ok ? '' : reply.reason || 'libopenmpt cannot read it as a module';
        if (reply.ok && this.exact)
            this.exact_player = await Exact_Player.load(this.module_bytes);
        this.rows = [];
        this.heard = 0;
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
        this.resumed = performance.now();
        this.due = 0;
        if (!this.exact)
            this.sound.port.postMessage({ command: 'play' });
    }

    // Sound may start only in the handler of the click itself.
    pressed() {
        this.pressed_at = performance.now();
        button.hidden = true;
        message.textContent = '';
        this.audio?.resume();
        if (this.ended_with !== null) {
            // A replay is itself the click that starts the show.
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
        this.rows = [];
        this.heard = 0;
        return true;
    }

    sound_unload() { this.sound.port.postMessage({ command: 'unload' }); }

    // The audio context's frame leaving the speakers now: its output clock,
    // moved on by the time since that reading; before the clock has a
    // reading, the frame being rendered less the output latency.
    heard_frame() {
        const stamp = this.audio.getOutputTimestamp();
        let seconds;
        if (stamp.performanceTime > 0)
            seconds = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
        else
            seconds = this.audio.currentTime - (this.audio.outputLatency || 0) - this.audio.baseLatency;
        return Math.min(seconds, this.audio.currentTime) * this.audio.sampleRate;
    }

    // The row of the last block that began at or before the frame heard now;
    // never earlier than the row last reported.
    sound_position() {
        const frame = this.heard_frame();
        while (this.heard + 1 < this.rows.length && this.rows[this.heard + 1].frame <= frame)
            ++this.heard;
        if (this.heard > 4096) {
            this.rows.splice(0, this.heard);
            this.heard = 0;
        }
        const now = this.rows[this.heard];
        return now && now.frame <= frame ? now.word : 0;
    }

    exact_position(samples) { return this.exact_player.position_after(samples); }

    ended(code, failure) {
        this.ended_with = code;
        this.audio?.suspend();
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
        player.word = 0;
        return player;
    }

    position_after(samples) {
        const openmpt = this.openmpt;
        while (!this.ended && this.rendered < samples) {
            const frames = Math.min(1024, samples - this.rendered);
            const got = openmpt._openmpt_module_read_float_stereo(this.module, Sample_Rate, frames, this.scratch,
                                                                 this.scratch + 4 * 1024);
            this.rendered += frames;
            if (got < frames)
                this.ended = true;
            else
                this.word = (openmpt._openmpt_module_get_current_order(this.module) |
                             (openmpt._openmpt_module_get_current_row(this.module) << 16)) >>> 0;
        }
        return this.word;
    }
}

const page = new Page();
// The browser test reads the page's state here.
window.show_page = page;
window.Exact_Player = Exact_Player;

function Start_Program() {
    page.ended_with = null;
    page.finished = new Promise(resolve => { page.finish = resolve; });
    // A fresh instance each time: the scenes keep their state for the
    // program's lifetime, and a replay starts from the beginning.
    Zizo_Show({ page, print: text => console.log(text), printErr: text => console.error(text) })
        .catch(failure => page.ended(1, String(failure.stack || failure)));
}

message.textContent = 'Loading\u2026';
Start_Program();
