// The show's module played by libopenmpt inside the audio rendering thread.
// Before each block it tells the page which order and row the block starts
// at and at which frame of the audio context, so that the page can say
// which row is being heard once the block leaves the speakers.

import Libopenmpt from './libopenmpt.worklet.js';

const Block_Frames = 128;
let openmpt = null;
const ready = Libopenmpt().then(library => { openmpt = library; });

// The worklet's scope has no TextEncoder; the texts here are ASCII.
function C_String(text) {
    const pointer = openmpt._malloc(text.length + 1);
    for (let i = 0; i < text.length; ++i)
        openmpt.HEAPU8[pointer + i] = text.charCodeAt(i);
    openmpt.HEAPU8[pointer + text.length] = 0;
    return pointer;
}

function Set_Control(module, key, value) {
    const k = C_String(key), v = C_String(value);
    openmpt._openmpt_module_ctl_set(module, k, v);
    openmpt._free(k);
    openmpt._free(v);
}

class Show_Sound extends AudioWorkletProcessor {
    constructor() {
        super();
        this.module = 0;
        this.playing = false;
        this.ended = false;
        this.left = 0;
        this.right = 0;
        // A failure is answered, so that the page never waits for a reply in vain.
        this.port.onmessage = event => ready.then(() => this.command(event.data))
            .catch(failure => this.port.postMessage({ command: 'failed', reason: String(failure) }));
    }

    command(message) {
        switch (message.command) {
        case 'load': {
            this.unload();
            const bytes = new Uint8Array(message.bytes);
            const file = openmpt._malloc(bytes.length);
            openmpt.HEAPU8.set(bytes, file);
            this.module = openmpt._openmpt_module_create_from_memory(file, bytes.length, 0, 0, 0);
            openmpt._free(file);
            if (!this.module) {
                this.port.postMessage({ command: 'loaded', ok: false });
                return;
            }
            // Once through, stopping at the end rather than fading back to the start.
            openmpt._openmpt_module_set_repeat_count(this.module, 0);
            Set_Control(this.module, 'play.at_end', 'stop');
            this.left = openmpt._malloc(4 * Block_Frames);
            this.right = openmpt._malloc(4 * Block_Frames);
            this.ended = false;
            this.port.postMessage({ command: 'loaded', ok: true,
                                    orders: openmpt._openmpt_module_get_num_orders(this.module) });
            break;
        }
        case 'play':
            this.playing = true;
            break;
        case 'stop':
            this.playing = false;
            break;
        case 'seek':
            if (this.module)
                openmpt._openmpt_module_set_position_order_row(this.module, message.order, message.row);
            this.ended = false;
            this.port.postMessage({ command: 'sought' });
            break;
        case 'unload':
            this.unload();
            break;
        }
    }

    unload() {
        if (!this.module)
            return;
        openmpt._openmpt_module_destroy(this.module);
        openmpt._free(this.left);
        openmpt._free(this.right);
        this.module = 0;
        this.playing = false;
    }

    process(inputs, outputs) {
        if (!this.module || !this.playing || this.ended)
            return true;
        const output = outputs[0];
        const frames = Math.min(output[0].length, Block_Frames);
        this.port.postMessage({ command: 'row', frame: currentFrame,
                                order: openmpt._openmpt_module_get_current_order(this.module),
                                row: openmpt._openmpt_module_get_current_row(this.module) });
        const got = openmpt._openmpt_module_read_float_stereo(this.module, sampleRate, frames, this.left, this.right);
        output[0].set(openmpt.HEAPF32.subarray(this.left >> 2, (this.left >> 2) + got));
        if (output.length > 1 && output[1])
            output[1].set(openmpt.HEAPF32.subarray(this.right >> 2, (this.right >> 2) + got));
        // A short read is the end; the position libopenmpt reports after it is
        // back at the start, so no further rows are sent.
        if (got < frames)
            this.ended = true;
        return true;
    }
}

registerProcessor('show-sound', Show_Sound);
