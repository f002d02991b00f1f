// The block page. It stands for the address after "#"; the host answers with Tarnwall's block
// page for it (naming the matched rule) and records the visit, once per blocked navigation:
// a reload of this page does not record again. With "?shown=<token>" it shows a block page the
// host already recorded, which the extension keeps for it under that token.
"use strict";

const blocked = location.hash.slice(1);
const shownToken = new URLSearchParams(location.search).get("shown");

// The words of this page until the host's arrives, in the browser's language (_locales).
function localize() {
  const title = chrome.i18n.getMessage("blockedTitle");
  if (title === "")
    return;
  document.documentElement.lang = chrome.i18n.getMessage("pageLanguage");
  document.title = title;
  document.getElementById("heading").textContent = title;
}

function show(html) {
  const parsed = new DOMParser().parseFromString(html, "text/html");
  document.documentElement.lang = parsed.documentElement.lang;
  document.title = parsed.title;
  document.body.replaceWith(document.adoptNode(parsed.body));
}

localize();
if (shownToken !== null) {
  chrome.runtime.sendMessage({ type: "shownPage", token: shownToken }, (answer) => {
    if (!chrome.runtime.lastError && answer && typeof answer.document === "string")
      show(answer.document);
  });
} else if (blocked !== "") {
  document.getElementById("address").textContent = blocked;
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
