// Counts each sample with the public tokenizer and with our estimate, side by side, then
// repeats the sample to 40000 characters and counts what one answer would keep of it.
// Exits 1 when an estimate falls below the real count (below 1.2 times it for the samples the
// cut must be most careful with: Korean, mixed Korean/English, code), or when a kept answer
// really costs more than the token bound.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { countTokens } = require('@anthropic-ai/tokenizer');

const estimator = process.argv[2];
const folder = path.join(__dirname, 'samples');
const tokenBound = 22000;
const answerCharacters = 40000;
const segmenter = new Intl.Segmenter('und', { granularity: 'grapheme' });
const requiredRatio = name => (/^(korean|mixed|code)-/.test(name) ? 1.2 : 1.0);

function estimate(text) {
    const [tokens, keptCharacters, keptBytes] = execFileSync(estimator, { input: text }).toString().trim().split(' ').map(Number);
    return { tokens, keptCharacters, kept: Buffer.from(text).subarray(0, keptBytes).toString() };
}

function repeatedTo(text, characters) {
    const clusters = [...segmenter.segment(text)].map(s => s.segment);
    const out = [];
    while (out.length < characters)
        out.push(...clusters.slice(0, characters - out.length));
    return out.join('');
}

const columns = (...cells) => cells.map((cell, k) => (k === 0 ? String(cell).padEnd(32) : String(cell).padStart(9))).join(' ');
let failed = 0;
console.log(columns('sample', 'chars', 'real', 'estimate', 'ratio', 'needed', 'kept/40k', 'real kept'));
for (const name of fs.readdirSync(folder).sort()) {
    const text = fs.readFileSync(path.join(folder, name), 'utf8');
    const real = countTokens(text);
    const ours = estimate(text);
    const ratio = ours.tokens / real;
    const needed = requiredRatio(name);
    const answer = estimate(repeatedTo(text, answerCharacters));
    const realKept = countTokens(answer.kept);
    const problems = [];
    if (ratio < needed)
        problems.push('estimate too low');
    if (realKept > tokenBound)
        problems.push('kept answer over the token bound');
    failed += problems.length ? 1 : 0;
    console.log(columns(name, [...segmenter.segment(text)].length, real, ours.tokens, ratio.toFixed(2), needed.toFixed(1),
        answer.keptCharacters, realKept) + (problems.length ? '  ' + problems.join(', ') : ''));
}
if (failed) {
    console.log(`${failed} sample(s) failed`);
    process.exit(1);
}
