// Snapshots of the whole program, taken while it runs unshown to a start
// elsewhere, at each order it passes; a later start elsewhere restores the
// nearest one before it into a fresh program and runs unshown only from
// there, exactly as if it had run from the beginning. A snapshot is the
// program's memory and that of the libopenmpt that gives its positions while
// it runs unshown, each kept as the 64 KB blocks that differ from the first
// snapshot's; the rest is a few numbers.
//
// The program is snapshotted and restored only while it waits for a frame
// inside its frame loop, where every snapshot's unwound stack has the same
// shape.

const Block = 65536;

// A memory's bytes, kept against a base: the first memory kept in full.
class Kept_Memory {
    static keep(bytes, base) {
        const kept = new Kept_Memory();
        kept.length = bytes.length;
        kept.blocks = new Map();
        for (let start = 0; start < bytes.length; start += Block) {
            const end = Math.min(start + Block, bytes.length);
            if (!base || end > base.length || !Same(bytes, base, start, end))
                kept.blocks.set(start, bytes.slice(start, end));
        }
        return kept;
    }

    // Into `into`, which is at least as long; the rest of it is cleared.
    restore(into, base) {
        if (base)
            into.set(base.subarray(0, Math.min(base.length, this.length)));
        for (const [start, block] of this.blocks)
            into.set(block, start);
        into.fill(0, this.length);
    }
}

function Same(a, b, start, end) {
    const words = (end - start) >> 2;
    const left = new Int32Array(a.buffer, a.byteOffset + start, words);
    const right = new Int32Array(b.buffer, b.byteOffset + start, words);
    for (let i = 0; i < words; ++i)
        if (left[i] !== right[i])
            return false;
    for (let i = start + (words << 2); i < end; ++i)
        if (a[i] !== b[i])
            return false;
    return true;
}

export class Snapshots {
    constructor() {
        this.taken = [];           // {at: {order, row}, program, player, unwound, player_state}
        this.base = null;          // {program, player}: the first snapshot's bytes
    }

    has(order) { return this.taken.some(snapshot => snapshot.at.order === order); }

    // The latest snapshot before `target` and after `now`, or null.
    best(target, now) {
        const Index = at => at.order * 65536 + at.row;
        let best = null;
        for (const snapshot of this.taken)
            if (Index(snapshot.at) < Index(target) && Index(snapshot.at) > Index(now) &&
                (!best || Index(snapshot.at) > Index(best.at)))
                best = snapshot;
        return best;
    }

    // `program`: {memory (Uint8Array of the memory in use), unwound};
    // `player`: {memory (Uint8Array), state}. The positions the player has
    // handed out need no keeping: it hands out the one it renders to.
    take(at, program, player) {
        const first = !this.base;
        const snapshot = {
            at, unwound: program.unwound, player_state: { ...player.state },
            program: Kept_Memory.keep(program.memory, this.base?.program),
            player: Kept_Memory.keep(player.memory, this.base?.player),
        };
        if (first)
            this.base = { program: program.memory.slice(), player: player.memory.slice() };
        this.taken.push(snapshot);
    }

    // Into the program's and the player's memories, grown by the caller to
    // `snapshot.program.length` at least; returns what is not in memory.
    restore(snapshot, program_memory, player_memory) {
        snapshot.program.restore(program_memory, this.base.program);
        snapshot.player.restore(player_memory, this.base.player);
        return { unwound: snapshot.unwound, player_state: { ...snapshot.player_state } };
    }
}
