// The caller's terminal: an 80 x 25 PC screen in the page, connected to
// the game host's WebSocket. The door's CP437 bytes arrive in binary frames
// and are decoded here; keys go back as the bytes a PC keyboard gives.
'use strict';

(() => {
  // The PC's sixteen colours, in ANSI order.
  const pcColours = {
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
  };

  const terminal = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    theme: pcColours,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Consolas, monospace',
    fontSize: 16,
    fontWeightBold: 'normal',  // the PC shows bold as the bright colour only
    drawBoldTextInBrightColors: true,
    customGlyphs: true,        // box drawing and blocks drawn to fill their cells
    cursorBlink: true,
  });
  terminal.open(document.getElementById('terminal'));
  terminal.loadAddon(new CanvasAddon.CanvasAddon());
  terminal.focus();

  const status = document.getElementById('status');
  const show = (text) => { status.textContent = text; };

  // An ANSI.SYS screen clear also puts the cursor home, which xterm's does
  // not; a clear split across two frames is held back until it is whole.
  const clear = '\x1b[2J';
  let held = '';
  const homeOnClear = (text) => {
    text = held + text;
    held = '';
    for (let keep = clear.length - 1; keep > 0; --keep) {
      if (text.endsWith(clear.slice(0, keep))) {
        held = text.slice(-keep);
        text = text.slice(0, -keep);
        break;
      }
    }
    return text.split(clear).join(clear + '\x1b[H');
  };

  const base = location.pathname.replace(/[^/]*$/, '');
  const url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + base + 'ws';
  const socket = new WebSocket(url);
  socket.binaryType = 'arraybuffer';

  socket.addEventListener('open', () => show('Connected. Type on the screen to play.'));
  socket.addEventListener('message', (event) => {
    if (event.data instanceof ArrayBuffer) terminal.write(homeOnClear(CP437.decode(new Uint8Array(event.data))));
  });
  socket.addEventListener('close', (event) => {
    terminal.options.cursorBlink = false;
    const why = event.reason ? ' (' + event.reason + ')' : '';
    show('The connection has closed' + why + '. Reload the page to call again.');
    window.parrotone.closed = true;
  });

  // Enter is CR; Backspace is the PC's BS, not DEL.
  terminal.onData((data) => {
    if (socket.readyState !== WebSocket.OPEN) return;
    const bytes = CP437.encode(data.replace(/\x7f/g, '\x08'));
    if (bytes.length > 0) socket.send(bytes);
  });

  // For the page's own tests: the terminal and the state of the call.
  window.parrotone = { terminal, closed: false };
})();
