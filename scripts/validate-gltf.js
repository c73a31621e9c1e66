#!/usr/bin/env node
// Runs the Khronos glTF validator (npm package gltf-validator, installed by
// scripts/setup.sh into .npm-tools/) on one .gltf or .glb file. Prints the
// report's issue counts and every error; exits 0 with no errors, 1 with
// errors, 2 when the file or the validator cannot be used.
'use strict';
const fs = require('fs');
const path = require('path');

const file = process.argv[2];
if (!file) {
  console.error('usage: validate-gltf.js FILE.glb');
  process.exit(2);
}
let validator;
try {
  validator = require(path.join(__dirname, '..', '.npm-tools', 'node_modules', 'gltf-validator'));
} catch (e) {
  console.error('gltf-validator is not installed: run scripts/setup.sh');
  process.exit(2);
}
let bytes;
try {
  bytes = new Uint8Array(fs.readFileSync(file));
} catch (e) {
  console.error(`${file}: ${e.message}`);
  process.exit(2);
}
validator.validateBytes(bytes, { uri: path.basename(file), maxIssues: 0 }).then(
  (report) => {
    const i = report.issues;
    console.log(`${file}: ${i.numErrors} errors, ${i.numWarnings} warnings, ` +
                `${i.numInfos} infos, ${i.numHints} hints`);
    for (const m of i.messages) {
      if (m.severity <= 1) console.log(`  ${m.severity === 0 ? 'error' : 'warning'} ${m.code}: ${m.message} (${m.pointer || ''})`);
    }
    process.exit(i.numErrors === 0 ? 0 : 1);
  },
  (error) => {
    console.error(`${file}: ${error}`);
    process.exit(1);
  });
