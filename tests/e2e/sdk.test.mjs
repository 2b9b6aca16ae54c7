// An AI app's view of Nearkit: the official MCP SDK client starts `nearkit --mcp` over stdio.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const executable = process.env.NEARKIT_EXECUTABLE;
assert.ok(executable, 'NEARKIT_EXECUTABLE names the server to test');

async function connected(clientName) {
  const home = mkdtempSync(join(tmpdir(), 'nearkit-e2e-'));
  const transport = new StdioClientTransport({
    command: executable,
    args: ['--mcp'],
    env: { HOME: home, PATH: process.env.PATH ?? '/usr/bin:/bin' },
    stderr: 'pipe',
  });
  const client = new Client({ name: clientName, version: '1.0.0' });
  await client.connect(transport);
  return { client, close: async () => { await client.close(); rmSync(home, { recursive: true, force: true }); } };
}

test('handshake gives the server name, version and instructions', async () => {
  const { client, close } = await connected('e2e-client');
  try {
    const info = client.getServerVersion();
    assert.equal(info.name, 'tarsel-nearkit');
    assert.equal(info.title, 'Tarsel Nearkit');
    assert.match(info.version, /^\d+\.\d+\.\d+$/);
    assert.match(client.getInstructions(), /^Tools that read files on this computer without uploading them/);
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  } finally {
    await close();
  }
});

test('lists the four tools and answers ping', async () => {
  const { client, close } = await connected('e2e-client');
  try {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name), ['local_extract_text', 'local_pdf_info', 'local_search_files', 'local_find_in_file']);
    for (const tool of tools)
      assert.deepEqual(tool.annotations, { readOnlyHint: true, openWorldHint: false });
    assert.deepEqual(await client.ping(), {});
  } finally {
    await close();
  }
});

test('a failing tool is an error result, not a protocol error', async () => {
  const { client, close } = await connected('e2e-client');
  try {
    const result = await client.callTool({ name: 'local_summarize', arguments: {} });
    assert.equal(result.isError, true);
    assert.deepEqual(result.content, [{ type: 'text', text: 'local_summarize is turned off in this version.' }]);
  } finally {
    await close();
  }
});
