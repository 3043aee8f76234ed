// Reads the pixels of a PNG as the browser's screenshots make them: 8 bits a channel, RGB or
// RGBA, not interlaced. Enough to tell a blank picture from a drawn one.
import { inflateSync } from "node:zlib";

export function decodePng(buffer) {
    const signature = [137, 80, 78, 71, 13, 10, 26, 10];
    if (!signature.every((b, i) => buffer[i] === b)) throw new Error("not a PNG");
    let at = 8, width = 0, height = 0, channels = 0;
    const data = [];
    while (at < buffer.length) {
        const length = buffer.readUInt32BE(at);
        const type = buffer.toString("ascii", at + 4, at + 8);
        const body = buffer.subarray(at + 8, at + 8 + length);
        if (type === "IHDR") {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            const depth = body[8], colour = body[9], interlace = body[12];
            if (depth !== 8 || interlace !== 0 || (colour !== 2 && colour !== 6)) {
                throw new Error(`PNG form not read here: depth ${depth}, colour ${colour}`);
            }
            channels = colour === 6 ? 4 : 3;
        } else if (type === "IDAT") {
            data.push(body);
        } else if (type === "IEND") {
            break;
        }
        at += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const pixels = Buffer.alloc(width * height * 4);
    let previous = Buffer.alloc(stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? line[x - channels] : 0;
            const b = previous[x];
            const c = x >= channels ? previous[x - channels] : 0;
            let add = 0;
            if (filter === 1) add = a;
            else if (filter === 2) add = b;
            else if (filter === 3) add = (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            line[x] = (line[x] + add) & 255;
        }
        for (let x = 0; x < width; ++x) {
            const o = (y * width + x) * 4;
            pixels[o] = line[x * channels];
            pixels[o + 1] = line[x * channels + 1];
            pixels[o + 2] = line[x * channels + 2];
            pixels[o + 3] = channels === 4 ? line[x * channels + 3] : 255;
        }
        previous = line;
    }
    return { width, height, pixels };
}

// How many different colours the picture holds (counted up to `cap`).
export function colourCount(image, cap = 1000) {
    const seen = new Set();
    for (let i = 0; i < image.pixels.length && seen.size < cap; i += 4) {
        seen.add(image.pixels.readUInt32BE(i));
    }
    return seen.size;
}

// The share of pixels that differ between two pictures of one size.
export function differingShare(a, b) {
    if (a.width !== b.width || a.height !== b.height) return 1;
    let differ = 0;
    for (let i = 0; i < a.pixels.length; i += 4) {
        if (a.pixels.readUInt32BE(i) !== b.pixels.readUInt32BE(i)) ++differ;
    }
    return differ / (a.width * a.height);
}
