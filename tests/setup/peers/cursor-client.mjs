// Reads <home>/.cursor/mcp.json the way Cursor does, starts the command of the "tarsel-nearkit"
// entry with its args, and talks MCP to it through the official SDK client.
// Prints {"server": <server name>, "tools": [<tool names>]} and exits 0 when the server answered.
//   node cursor-client.mjs <home>
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

setTimeout(() => {
    console.error('the server did not answer within 30 seconds');
    process.exit(2);
}, 30000).unref();

const home = process.argv[2];
const config = JSON.parse(readFileSync(join(home, '.cursor', 'mcp.json'), 'utf8'));
const entry = config.mcpServers['tarsel-nearkit'];
const transport = new StdioClientTransport({
    command: entry.command,
    args: entry.args ?? [],
    env: { ...process.env, HOME: home },
    stderr: 'inherit',
});
const client = new Client({ name: 'cursor-stand-in', version: '1.0.0' });
await client.connect(transport);
await client.ping();
const { tools } = await client.listTools();
console.log(JSON.stringify({ server: client.getServerVersion()?.name, tools: tools.map((tool) => tool.name) }));
await client.close();
