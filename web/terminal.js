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

  // The PC's text screen: 80 x 25 cells of 8 x 16 pixels, each pixel drawn
  // as a square of whole screen pixels, so box and block characters join.
  const fontFamily = '"VGA 8x16"';
  const cellWidth = 8, cellHeight = 16;
  const terminal = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    theme: pcColours,
    fontFamily,
    fontSize: cellHeight,
    lineHeight: 1,
    letterSpacing: 0,
    fontWeightBold: 'normal',  // the PC shows bold as the bright colour only
    drawBoldTextInBrightColors: true,
    customGlyphs: false,       // the font's own box and block glyphs fill their cells
    cursorBlink: false,
    cursorStyle: 'underline',
    cursorInactiveStyle: 'underline',
  });
  const frame = document.getElementById('terminal');

  // The font size (CSS pixels) for the window: the largest that fits beside
  // the rest of the page and draws each font pixel as a square of whole
  // screen pixels, or of whole CSS pixels where the screen's pixel ratio
  // allows no such size.
  const wholeNumber = (x) => Math.abs(x - Math.round(x)) < 1e-6;
  const drawsWholePixels = (size, dpr) => size % cellHeight === 0 || wholeNumber(size * dpr / cellHeight);
  const fitFontSize = () => {
    const screen = frame.querySelector('.xterm-screen').getBoundingClientRect();
    const page = document.querySelector('main');
    const pageStyle = getComputedStyle(page);
    const besideX = frame.getBoundingClientRect().width - screen.width +
      parseFloat(pageStyle.paddingLeft) + parseFloat(pageStyle.paddingRight);
    const besideY = page.getBoundingClientRect().height - screen.height;
    const dpr = window.devicePixelRatio || 1;
    const fits = Math.floor(Math.min((window.innerWidth - besideX) / (80 * cellWidth),
                                     (window.innerHeight - besideY) / (25 * cellHeight)) * cellHeight);
    let size = cellHeight;
    for (let candidate = fits; candidate >= 1; --candidate) {
      if (drawsWholePixels(candidate, dpr)) {
        size = candidate;
        break;
      }
    }
    if (terminal.options.fontSize !== size) terminal.options.fontSize = size;
    window.parrotone.scale = size * dpr / cellHeight;  // screen pixels per font pixel
  };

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

  // For the page's own tests: the terminal, its scale and the state of the
  // call.
  window.parrotone = { terminal, scale: 1, closed: false };

  // The terminal measures its cells from the font when it opens and when its
  // size changes, so it opens once the font is here.
  const open = () => {
    terminal.open(frame);
    terminal.loadAddon(new CanvasAddon.CanvasAddon());
    fitFontSize();
    window.addEventListener('resize', fitFontSize);
    terminal.focus();
  };
  document.fonts.load(`${cellHeight}px ${fontFamily}`).then(open, open);
})();
