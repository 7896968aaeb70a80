// The page's sound: an audio worklet that plays the blocks the PC's worker sends it, in order,
// through a port of their own (the page's main thread is not on the way), silence when it has
// none. It tells the worker how many samples it has played after every render quantum (the
// worker runs the PC no further ahead than its margin), and the page how many samples it has
// had to fill with silence while a play was going on (underruns) and the longest such gap.
class FmnoiseSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.pc = null;  // the port to the PC's worker
    this.blocks = [];
    this.at = 0;  // in the first block
    this.played = 0;
    this.play = 0;  // the play the blocks are of: the worker numbers them
    this.counting = false;  // between a play's first block and its pause or end
    this.underruns = 0;
    this.gap = 0;  // silence filled in since the last sound
    this.longestGap = 0;
    this.untilReport = 0;
    this.port.onmessage = (event) => {
      this.pc = event.data.pc;
      this.pc.onmessage = (message) => this.take(message.data);
    };
  }

  take(data) {
    if (data instanceof Float32Array) {
      this.blocks.push(data);
      this.counting = true;
    } else if (data.play !== undefined) {
      // A new play: nothing of the last one is left to play or to count.
      Object.assign(this, { play: data.play, blocks: [], at: 0, played: 0, counting: false,
        underruns: 0, gap: 0, longestGap: 0 });
    } else {
      this.counting = data.counting;  // false while the play is paused or once it has ended
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let filled = 0;
    while (filled < out.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const count = Math.min(out.length - filled, block.length - this.at);
      out.set(block.subarray(this.at, this.at + count), filled);
      filled += count;
      this.at += count;
      if (this.at === block.length) {
        this.blocks.shift();
        this.at = 0;
      }
    }
    out.fill(0, filled);
    if (filled > 0) {
      this.gap = 0;
    }
    if (this.counting && filled < out.length) {
      const silence = out.length - filled;
      this.gap += silence;
      this.underruns += silence;
      this.longestGap = Math.max(this.longestGap, this.gap);
    }
    if (filled > 0) {
      this.played += filled;
      this.pc?.postMessage({ play: this.play, played: this.played });
    }
    // The page's figures, about twenty times a second.
    if ((this.untilReport -= out.length) <= 0) {
      this.untilReport = sampleRate / 20;
      this.port.postMessage({ underruns: this.underruns, longestGap: this.longestGap });
    }
    return true;
  }
}
registerProcessor('fmnoise-sound', FmnoiseSound);
