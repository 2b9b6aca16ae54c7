// Counts each sample with the public tokenizer and with our estimate, side by side.
// Exits 1 when an estimate falls below the real count, or below 1.2 times it for the
// samples the answer cut must be most careful with (Korean, mixed Korean/English, code).
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { countTokens } = require('@anthropic-ai/tokenizer');

const estimator = process.argv[2];
const folder = path.join(__dirname, 'samples');
const segmenter = new Intl.Segmenter('und', { granularity: 'grapheme' });
const requiredRatio = name => (/^(korean|mixed|code)-/.test(name) ? 1.2 : 1.0);

let failed = 0;
console.log('sample                             chars   real  estimate  ratio  needed');
for (const name of fs.readdirSync(folder).sort()) {
    const text = fs.readFileSync(path.join(folder, name), 'utf8');
    const characters = [...segmenter.segment(text)].length;
    const real = countTokens(text);
    const estimate = Number(execFileSync(estimator, { input: text }).toString().trim());
    const ratio = estimate / real;
    const needed = requiredRatio(name);
    const verdict = ratio >= needed ? '' : '  TOO LOW';
    if (verdict) failed++;
    console.log(`${name.padEnd(32)} ${String(characters).padStart(6)} ${String(real).padStart(6)} ${String(estimate).padStart(9)}  ${ratio.toFixed(2).padStart(5)}  ${needed.toFixed(1).padStart(6)}${verdict}`);
}
if (failed) {
    console.log(`${failed} estimate(s) below the needed ratio`);
    process.exit(1);
}
