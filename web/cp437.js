// The door's bytes are CP437; the terminal takes Unicode. Code page 437 as
// the PC shows it: the low codes that are no terminal controls are the PC's
// symbols too.
'use strict';

const CP437 = (() => {
  const low = '\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼';
  const high =
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»' +
    '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  // Bytes the terminal acts on: bell, backspace, tab, line feed, carriage
  // return, escape.
  const controls = [0x07, 0x08, 0x09, 0x0a, 0x0d, 0x1b];
  const toText = new Array(256);
  for (let b = 0; b < 256; ++b) {
    if (controls.includes(b)) toText[b] = String.fromCharCode(b);
    else if (b === 0x00) toText[b] = '';
    else if (b === 0x0c) toText[b] = '\x1b[2J\x1b[H';  // form feed clears the screen
    else if (b < 0x20) toText[b] = low[b];
    else if (b === 0x7f) toText[b] = '⌂';
    else if (b < 0x80) toText[b] = String.fromCharCode(b);
    else toText[b] = high[b - 0x80];
  }
  const toByte = new Map();
  for (let b = 0x80; b < 256; ++b) toByte.set(high[b - 0x80], b);

  return {
    // Unicode for a run of the door's bytes.
    decode(bytes) {
      let text = '';
      for (const b of bytes) text += toText[b];
      return text;
    },
    // CP437 for what the caller typed; characters CP437 lacks are left out.
    encode(text) {
      const bytes = [];
      for (const c of text) {
        const code = c.codePointAt(0);
        if (code < 0x80) bytes.push(code);
        else if (toByte.has(c)) bytes.push(toByte.get(c));
      }
      return new Uint8Array(bytes);
    },
  };
})();
