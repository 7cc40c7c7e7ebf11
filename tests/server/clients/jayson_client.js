// Speaks to krd-server through jayson, a common Node.js JSON-RPC client, and
// prints what it saw as one JSON object on stdout; the calling test compares
// it with what the server must answer.
//
// Usage: node jayson_client.js URL OPERATOR, with the password in
// $KRD_CLIENT_PASSWORD and jayson found through NODE_PATH. Exits 77 when
// jayson is not installed.
'use strict';

let jayson;
try {
  jayson = require('jayson/promise');
} catch (error) {
  console.log('jayson is not installed (npm ci in the folder of package.json)');
  process.exit(77);
}

const bstr = (text) => ({ bstr: text });

// The answer's result, or {code, message} for an error answer, or {http} for
// a refusal below JSON-RPC.
function outcome(answer) {
  if (answer === undefined || answer === null) return null;
  if (answer.error) return { code: answer.error.code, message: answer.error.message };
  return answer.result;
}

async function call(client, method, params, id) {
  try {
    return outcome(await client.request(method, params, id));
  } catch (error) {
    return { http: error.code };
  }
}

function clientFor(url, token) {
  const options = new URL(url);
  const settings = { host: options.hostname, port: options.port, path: options.pathname };
  if (token) settings.headers = { Authorization: 'Bearer ' + token };
  return jayson.client.http(settings);
}

async function main() {
  const [url, operator] = process.argv.slice(2);
  const password = process.env.KRD_CLIENT_PASSWORD;
  const report = {};

  const anonymous = clientFor(url);
  const login = await call(anonymous, 'Server.Login', [bstr(operator), bstr(password)]);
  const token = login.value.bstr;
  report.login = Boolean(token);
  report.wrongPassword =
    await call(anonymous, 'Server.Login', [bstr(operator), bstr(password + 'x')]);
  report.noSession = await call(anonymous, 'Test.Echo.Operator', []);
  report.unknownWithoutToken = await call(anonymous, 'Test.Echo.NoSuchMethod', []);

  const server = clientFor(url, token);
  report.operator = await call(server, 'Test.Echo.Operator', []);
  report.echo = await call(server, 'Test.Echo.Echo', [{ i4: 42 }, bstr('Pão de queijo')]);
  report.unknown = await call(server, 'Test.Echo.NoSuchMethod', []);
  report.named = await call(server, 'Test.Echo.Echo', { first: { i4: 1 } });
  report.failure = await call(server, 'Test.Echo.Fail', [bstr('disk on fire')]);

  await call(server, 'Test.Echo.Calls', []); // forget earlier recordings
  report.notification = await call(server, 'Test.Echo.GetServico', [bstr('N1')], null);
  report.notified = await call(server, 'Test.Echo.Calls', []);

  const batch = [
    server.request('Test.Echo.Echo', [{ i4: 7 }], undefined, false),
    server.request('Test.Echo.GetServico', [bstr('N2')], null, false),
    server.request('Test.Echo.NoSuchMethod', [], undefined, false),
    server.request('Test.Echo.Operator', [], undefined, false),
  ];
  const answers = await server.request(batch);
  // A batch's answers may come in any order: put them in the order asked.
  report.batch = batch.filter((request) => 'id' in request).map((request) =>
    outcome(answers.find((answer) => answer.id === request.id)));
  report.batchNotified = await call(server, 'Test.Echo.Calls', []);

  console.log(JSON.stringify(report));
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
