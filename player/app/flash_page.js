// The Flash player's page: it holds at most one Ruffle player, which the
// player program drives through window.pelomi and hears from through console lines
// starting with "pelomi:".
'use strict';

(() => {
    // Qt 6.4 cannot hand fetch() a custom scheme, and Ruffle fetches its
    // WebAssembly and the movie; XMLHttpRequest can reach the scheme.
    const nativeFetch = window.fetch.bind(window);
    window.fetch = (resource, options = {}) => {
        const url = new URL(resource instanceof Request ? resource.url : String(resource), document.baseURI);
        if (url.protocol !== location.protocol)
            return nativeFetch(resource, options);
        return new Promise((resolve, reject) => {
            const request = new XMLHttpRequest();
            request.open('GET', url.href);
            request.responseType = 'arraybuffer';
            request.onload = () => {
                const type = request.getResponseHeader('Content-Type') || '';
                const response = new Response(request.response, { status: 200, headers: { 'Content-Type': type } });
                Object.defineProperty(response, 'url', { value: url.href });
                resolve(response);
            };
            request.onerror = () => reject(new TypeError(`Failed to fetch ${url.href}`));
            request.send();
        });
    };

    const fixedConfig = {
        polyfills: false,
        autoplay: 'on',
        unmuteOverlay: 'hidden',
        splashScreen: false,
        contextMenu: 'off',
        openUrlMode: 'deny',
        // A game goes on while its screen is hidden, as far as the web
        // engine runs a hidden page.
        backgroundExecutionMode: 'normal',
    };
    // Without WebGL (software rendering, a blocklisted driver) Ruffle would
    // try its two WebGL renderers at every load before drawing on a canvas.
    const canvas = document.createElement('canvas');
    if (!canvas.getContext('webgl2') && !canvas.getContext('webgl'))
        fixedConfig.preferredRenderer = 'canvas';
    window.RufflePlayer = { config: fixedConfig };

    const tell = (report) => console.log(`pelomi:${report}`);

    // Ruffle's own overlays are not for our pupils: its failure screen links
    // to web sites (the Flash control shows its own message instead), and its
    // hardware acceleration notice takes the first click under software GL.
    const hiddenParts = '#hardware-acceleration-modal, #panic-footer { display: none !important; }';

    const newPlayer = (parent) => {
        const player = window.RufflePlayer.newest().createPlayer();
        const style = document.createElement('style');
        style.textContent = hiddenParts;
        player.shadowRoot.appendChild(style);
        parent.appendChild(player);
        return player;
    };

    // A player removed while it was still loading gets its Ruffle instance
    // after the removal, which then runs unseen for good; tear it down once
    // its loading has settled.
    const reapIfRemoved = (player) => {
        if (!player.isConnected)
            player.disconnectedCallback();
    };

    // A movie's first frame is drawn by the animation frame after its data
    // has loaded. Ruffle raises no event when it fails; its failure screen
    // appears in the player's shadow tree.
    const watch = (player, number) => {
        let loaded = false;
        player.addEventListener('loadeddata', () => {
            loaded = true;
            requestAnimationFrame(() => requestAnimationFrame(() => {
                if (player.isConnected)
                    tell(`shown ${number}`);
            }));
        });
        new MutationObserver((changes, observer) => {
            if (!player.shadowRoot.getElementById('panic'))
                return;
            observer.disconnect();
            if (player.isConnected)
                tell(`panic ${number} ${loaded ? 'running' : 'loading'}`);
        }).observe(player.shadowRoot, { childList: true, subtree: true });
    };

    // The smallest valid movie: a header and an End tag. Loading it makes
    // Ruffle fetch and compile its WebAssembly ahead of the first real movie.
    const emptyMovie = new Uint8Array([0x46, 0x57, 0x53, 10, 15, 0, 0, 0, 0x00, 0x00, 24, 1, 0, 0, 0]);

    const warmUp = () => {
        const holder = document.createElement('div');
        holder.id = 'warm-up';
        document.body.appendChild(holder);
        const player = newPlayer(holder);
        player.ruffle().load({ data: emptyMovie })
            .catch(() => {})
            .finally(() => holder.remove());
    };

    let current = null;

    window.pelomi = {
        // `number` tags this load's reports.
        load(url, settings, number) {
            this.unload();
            const player = newPlayer(document.getElementById('stage'));
            current = player;
            watch(player, number);
            player.ruffle().load({ ...settings, url, base: new URL('movie/', location.href).href })
                .catch(() => {})
                .finally(() => reapIfRemoved(player));
        },
        play() {
            if (current)
                current.ruffle().resume();
        },
        unload() {
            if (current)
                current.remove();
            current = null;
        },
    };

    document.addEventListener('DOMContentLoaded', warmUp);
})();
