// The block page. It stands for the address after "#"; the host answers with Tarnwall's block
// page for it (naming the matched rule) and records the visit, once per blocked navigation:
// a reload of this page is not asked again.
"use strict";

const blocked = location.hash.slice(1);
document.getElementById("address").textContent = blocked;

function show(html) {
  const parsed = new DOMParser().parseFromString(html, "text/html");
  document.title = parsed.title;
  document.body.replaceWith(document.adoptNode(parsed.body));
}

if (blocked !== "") {
  const asked = history.state && history.state.tarnwallAsked;
  chrome.runtime.sendMessage({ type: "blockPage", url: blocked, record: !asked }, (answer) => {
    if (chrome.runtime.lastError || !answer)
      return;
    if (answer.release === true) {
      location.replace(blocked);
      return;
    }
    if (typeof answer.document === "string")
      show(answer.document);
  });
  history.replaceState({ tarnwallAsked: true }, "");
}
