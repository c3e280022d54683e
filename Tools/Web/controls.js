// The on-screen controls of the show in the page: play and pause, a seek bar
// with the scenes and the orders marked on it and the row under the pointer,
// mute and volume, full screen and share, and under the scenes a strip
// marking where the show flashes beyond the photosensitivity guidelines'
// limits, so that a viewer can skip it. They come with a pointer move or a
// tap and fade a few seconds later; on a touch screen a double tap toggles
// full screen. The page does the work; this is only the bar.

const Fade_After = 3000;
const Double_Tap = 350;
const Scene_Colours = ['#3a9', '#38c', '#c73', '#a4c'];

const Element = id => document.getElementById(id);

export class Controls {
    // `page` answers: running, paused(), toggle_pause(), jump(order, row),
    // position_text(order, row), set_volume(volume, muted), share(),
    // toggle_full_screen().
    constructor(page) {
        this.page = page;
        this.bar = Element('controls');
        this.seek_bar = Element('seek');
        this.tip = Element('tip');
        this.orders = 0;
        this.rows_per_order = 0;
        this.flash_spans = [];
        this.fade_timer = 0;
        this.last_tap = -Infinity;
        this.last_pointer = 'mouse';
        addEventListener('pointerdown', event => { this.last_pointer = event.pointerType; });
        addEventListener('pointermove', event => { if (event.pointerType === 'mouse') this.show(); });
        addEventListener('pointerup', event => this.tapped(event));
        Element('pause').addEventListener('click', () => { page.toggle_pause(); this.show(); });
        Element('full').addEventListener('click', () => page.toggle_full_screen());
        Element('share').addEventListener('click', () => { page.share(); this.show(); });
        const mute = Element('mute'), volume = Element('volume');
        const Set_Volume = () => {
            page.set_volume(volume.value / 100, this.muted);
            mute.textContent = this.muted ? 'Unmute' : 'Mute';
        };
        this.muted = false;
        mute.addEventListener('click', () => { this.muted = !this.muted; Set_Volume(); this.show(); });
        volume.addEventListener('input', () => { this.muted = false; Set_Volume(); this.show(); });
        this.seek_bar.addEventListener('pointermove', event => this.point(event));
        this.seek_bar.addEventListener('pointerleave', () => { this.tip.hidden = true; });
        // A pointer event's place has the fractions of a pixel that a click's lacks.
        this.seek_bar.addEventListener('pointerup', event => {
            const at = this.point(event);
            if (at)
                page.jump(at.order, at.row);
        });
        this.bar.addEventListener('pointerenter', () => clearTimeout(this.fade_timer));
        this.bar.addEventListener('pointerleave', () => this.show());
    }

    // Is a double click on the picture the mouse's, not a double tap's?
    by_mouse() { return this.last_pointer === 'mouse'; }

    // The scene of every order, coloured along the bar, an order a segment.
    scenes(slots, rows_per_order) {
        this.orders = slots.length;
        this.rows_per_order = rows_per_order;
        const strip = Element('scenes');
        strip.replaceChildren(...slots.map(slot => {
            const order = document.createElement('span');
            order.style.flex = '1';
            order.style.background = Scene_Colours[slot % Scene_Colours.length];
            return order;
        }));
        this.mark_flashes();
    }

    // The failing spans of the flash analysis, each [first order, first row,
    // last order, last row].
    flashes(spans) {
        this.flash_spans = spans;
        this.mark_flashes();
    }

    mark_flashes() {
        if (!this.orders)
            return;
        const rows = this.orders * this.rows_per_order;
        const Index = (order, row) => order * this.rows_per_order + row;
        Element('flashes').replaceChildren(...this.flash_spans.map(([order, row, last_order, last_row]) => {
            const span = document.createElement('span');
            span.style.left = `${Index(order, row) * 100 / rows}%`;
            span.style.width = `${(Index(last_order, last_row) + 1 - Index(order, row)) * 100 / rows}%`;
            return span;
        }));
    }

    // The row under the pointer, shown above the bar.
    point(event) {
        if (!this.orders)
            return null;
        const box = this.seek_bar.getBoundingClientRect();
        const share = Math.min(Math.max((event.clientX - box.left) / box.width, 0), 0.999999);
        const index = Math.floor(share * this.orders * this.rows_per_order);
        const at = { order: Math.floor(index / this.rows_per_order), row: index % this.rows_per_order };
        this.tip.textContent = this.page.position_text(at.order, at.row);
        this.tip.style.left = `${share * 100}%`;
        this.tip.hidden = false;
        return at;
    }

    // The row playing, and whether the show is paused.
    update(position) {
        if (position && this.orders) {
            const index = position.order * this.rows_per_order + position.row;
            Element('head').style.left = `${index * 100 / (this.orders * this.rows_per_order)}%`;
            Element('time').textContent = position.text;
        }
        Element('pause').textContent = this.page.paused() ? 'Play' : 'Pause';
    }

    show() {
        if (!this.page.running)
            return;
        this.bar.hidden = false;
        this.bar.classList.remove('faded');
        clearTimeout(this.fade_timer);
        this.fade_timer = setTimeout(() => this.bar.classList.add('faded'), Fade_After);
    }

    hide() {
        clearTimeout(this.fade_timer);
        this.bar.classList.add('faded');
        this.bar.hidden = true;
    }

    // A tap shows the controls; a second tap soon after on the picture
    // toggles full screen.
    tapped(event) {
        if (event.pointerType !== 'touch' || !this.page.running)
            return;
        const now = performance.now();
        if (!this.bar.contains(event.target) && now - this.last_tap < Double_Tap) {
            this.page.toggle_full_screen();
            this.last_tap = -Infinity;
        } else {
            this.last_tap = this.bar.contains(event.target) ? -Infinity : now;
        }
        this.show();
    }
}
