// The page's sound: an audio worklet that plays the blocks the PC's worker sends it, in order,
// through a port of their own, silence when it has none. Its position is the live play's
// clock: after every render quantum it tells the worker how far it has played. It measures the
// device's bursts (a device asks for a buffer at a time, whose quanta are rendered at once) and
// asks the worker to keep the largest ahead, with a guard that grows by every gap that still
// happens; it begins a stretch of sound (a play, or the play again after a pause or a stop)
// only once the bursts have settled and it holds that margin and a cushion for the stretch's
// first moments (docs/architecture.md, "A sample, from the chip to the device"). It says at
// which frame a sample of the play left (heard()), and counts the samples it filled with
// silence within a stretch (underruns) and the longest such gap.
const kSettleSeconds = 0.25;  // of the device's first moments, whose bursts are left out
const kSettleBursts = 4;
const kBurstGapMs = 1;  // quanta rendered closer together than this are one burst
const kRecentBursts = 64;
const kLargestGuardSeconds = 0.25;  // however often the worker was late
const kCushionSeconds = 0.2;
const kRecords = 1 << 14;  // quanta of the play kept for heard(): 44 s at 128 a quantum

class FmnoiseSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.pc = null;  // the port to the PC's worker
    this.blocks = [];
    this.at = 0;  // in the first block
    this.queued = 0;
    this.stretch = -1;  // the worker's number of the stretch being played
    this.first = 0;  // the play's sample the stretch begins at
    this.played = 0;  // of the stretch
    this.started = false;  // the stretch held its margin, and its sound began
    this.counting = false;  // between the stretch's start and a pause or the play's end
    this.underruns = 0;
    this.gap = 0;  // silence filled in since the last sound
    this.longestGap = 0;
    // The device's bursts, and the margin they ask for.
    this.lastWall = -Infinity;
    this.burst = 0;
    this.burstFrame = 0;
    this.bursts = [];
    this.guard = 128;
    this.margin = 0;  // none until the bursts have settled
    this.cushion = Math.round(kCushionSeconds * sampleRate);
    // For each quantum that played some of the play: its first sample, its frame, the count.
    this.records = { sample: new Float64Array(kRecords), frame: new Float64Array(kRecords),
      count: new Uint16Array(kRecords), next: 0 };
    this.asked = [];  // heard() questions of samples not played yet
    this.untilReport = 0;
    this.port.onmessage = (event) => {
      if (event.data.pc !== undefined) {
        this.pc = event.data.pc;
        this.pc.onmessage = (message) => this.take(message.data);
      } else {
        this.asked.push(event.data);
        this.answer();
      }
    };
  }

  take(data) {
    if (data instanceof Float32Array) {
      this.blocks.push(data);
      this.queued += data.length;
      this.counting = true;
    } else if (data.stretch !== undefined) {
      Object.assign(this, { stretch: data.stretch, first: data.first, blocks: [], at: 0,
        queued: 0, played: 0, started: false, counting: true, gap: 0 });
      if (data.newPlay) {
        Object.assign(this, { underruns: 0, longestGap: 0 });
        this.records.count.fill(0);
      }
      this.answer();
    } else {
      this.counting = false;  // the play is paused or has ended
    }
  }

  // Takes the quantum at `frame` into the device's bursts; once they have settled, asks the
  // worker for a margin that holds the largest.
  measure(frame, length) {
    const wall = Date.now();
    if (wall - this.lastWall > kBurstGapMs) {
      if (this.burst > 0 && this.burstFrame >= kSettleSeconds * sampleRate) {
        this.bursts.push(this.burst);
        if (this.bursts.length > kRecentBursts) {
          this.bursts.shift();
        }
      }
      this.burst = 0;
      this.burstFrame = frame;
    }
    this.lastWall = wall;
    this.burst += length;
    if (this.bursts.length < kSettleBursts) {
      return;
    }
    const margin = Math.max(...this.bursts) + this.guard;
    if (margin > this.margin) {
      this.margin = margin;
      this.pc?.postMessage({ margin, cushion: this.cushion });
    }
  }

  // The frame the play's sample left at, or null where no stretch played it; undefined for one
  // that is still to come.
  frameOf(sample) {
    if (sample >= this.first + this.played && this.counting) {
      return undefined;
    }
    // Newest first: the samples of the records only fall from there on.
    const { records } = this;
    for (let i = 1; i <= kRecords; ++i) {
      const at = (records.next - i + kRecords) % kRecords;
      const count = records.count[at];
      if (count === 0 || sample >= records.sample[at] + count) {
        return null;
      }
      if (sample >= records.sample[at]) {
        return records.frame[at] + sample - records.sample[at];
      }
    }
    return null;
  }

  answer() {
    this.asked = this.asked.filter((question) => {
      const frame = this.frameOf(question.heard);
      if (frame === undefined) {
        return true;
      }
      this.port.postMessage({ id: question.id, frame });
      return false;
    });
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    this.measure(currentFrame, out.length);
    if (!this.started && this.margin > 0 && this.queued >= this.margin + this.cushion) {
      this.started = true;
    }
    const from = this.first + this.played;
    let filled = 0;
    while (this.started && filled < out.length && this.blocks.length > 0) {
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
    this.queued -= filled;
    this.played += filled;
    if (filled > 0) {
      this.gap = 0;
      const { records } = this;
      records.sample[records.next] = from;
      records.frame[records.next] = currentFrame;
      records.count[records.next] = filled;
      records.next = (records.next + 1) % kRecords;
    }
    if (this.started && this.counting && filled < out.length) {
      const silence = out.length - filled;
      this.gap += silence;
      this.underruns += silence;
      this.longestGap = Math.max(this.longestGap, this.gap);
      // The worker was late: it keeps that much more ahead from now on.
      if (this.guard < kLargestGuardSeconds * sampleRate) {
        this.guard += silence;
      }
    }
    if (this.asked.length > 0) {
      this.answer();
    }
    // Every quantum of a stretch, so that the worker knows that the sound goes on.
    if (this.counting) {
      this.pc?.postMessage({ stretch: this.stretch, played: this.played, started: this.started });
    }
    // The page's figures, about twenty times a second.
    if ((this.untilReport -= out.length) <= 0) {
      this.untilReport = sampleRate / 20;
      this.port.postMessage({ underruns: this.underruns, longestGap: this.longestGap,
        margin: this.margin });
    }
    return true;
  }
}
registerProcessor('fmnoise-sound', FmnoiseSound);
