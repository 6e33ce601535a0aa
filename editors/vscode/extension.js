// Starts kemcheck --lsp for .KEM files: everything the editor shows comes from kemcheck.
const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration("kem").get("kemcheckPath") || "kemcheck";
  const server = { command, args: ["--lsp"] };
  client = new LanguageClient("kemcheck", "kemcheck", server, {
    documentSelector: [{ language: "kem" }],
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
