// Tarnwall's browser side. The native host decides; this worker only carries out what it is
// told and reports what the browser shows:
//   host -> extension  rules     the sites in force, as declarativeNetRequest rules
//                      show      send one tab to the block page for an address
//                      navigate  load an address in one tab
//                      page      the block page's document for an address (or "release")
//   extension -> host  tabs      every tab's id, window, activity and address
//                      blockPage a block page opened for an address wants its document, and
//                                the visit recorded unless the page was only reloaded
"use strict";

const HOST_NAME = "io.tarnwall.browser_host";
const BLOCK_PAGE = chrome.runtime.getURL("block.html");
// Rule 1 holds every site whose subdomains are blocked too; exact hosts get one rule each from
// rule 2 on. Regular-expression rules are limited by the browser, hence the cap.
const DOMAINS_RULE_ID = 1;
const FIRST_HOST_RULE_ID = 2;
const MAX_HOST_RULES = 900;
const RECONNECT_MIN_MS = 1000;
const RECONNECT_MAX_MS = 30000;

let port = null;
let reconnectDelay = RECONNECT_MIN_MS;
let reconnectTimer = null;
let pendingRules = null;
let tabsTimer = null;
let lastTabsReport = "";
let nextPageRequest = 1;
const pageRequests = new Map();

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

function redirectTo() {
  // The whole address follows the "#", so the block page knows what it stands for.
  return { type: "redirect", redirect: { regexSubstitution: BLOCK_PAGE + "#\\0" } };
}

// Firefox gives an extension installed from its system folder no access to sites, and without
// it a redirect rule does nothing. A block rule still holds the request: the tab stays on the
// browser's error page for the address, which the host sends to the block page like any tab
// showing a blocked site. Once the user grants access, the rules redirect again.
const SITES = { origins: ["http://*/*", "https://*/*"] };
let lastRules = null;

async function blockAction() {
  const canRedirect = await chrome.permissions.contains(SITES).catch(() => true);
  return canRedirect ? redirectTo() : { type: "block" };
}

function buildRules(domains, hosts, action) {
  const rules = [];
  if (domains.length > 0) {
    rules.push({
      id: DOMAINS_RULE_ID,
      priority: 1,
      action,
      condition: { regexFilter: "^.*$", requestDomains: domains, resourceTypes: ["main_frame"] },
    });
  }
  hosts.slice(0, MAX_HOST_RULES).forEach((host, index) => {
    rules.push({
      id: FIRST_HOST_RULE_ID + index,
      priority: 1,
      action,
      condition: {
        regexFilter: "^https?://([^/?#]*@)?" + escapeRegExp(host) + "(:[0-9]+)?([/?#].*)?$",
        resourceTypes: ["main_frame"],
      },
    });
  });
  return rules;
}

// The browser keeps dynamic rules across restarts, so the last rules received stay in force
// while the host is away: the block list fails closed.
async function applyRules(domains, hosts) {
  lastRules = { domains, hosts };
  const [existing, action] = await Promise.all([chrome.declarativeNetRequest.getDynamicRules(), blockAction()]);
  await chrome.declarativeNetRequest.updateDynamicRules({
    removeRuleIds: existing.map((rule) => rule.id),
    addRules: buildRules(domains, hosts, action),
  });
}

// The browser does not let an extension load a data: address in a tab, so a block page the
// engine built (and already recorded) is shown by the extension's page instead. The page gets it
// by a one-time token, so no web page can make the extension's page show a document of its own.
const shownPages = new Map();

function navigableURL(url) {
  const prefix = "data:text/html;charset=utf-8,";
  if (!url.startsWith(prefix))
    return url;
  const token = crypto.randomUUID();
  shownPages.set(token, decodeURIComponent(url.slice(prefix.length)));
  return BLOCK_PAGE + "?shown=" + token;
}

function isString(value) {
  return typeof value === "string";
}

function isTabId(value) {
  return Number.isInteger(value) && value >= 0;
}

// Rules come in parts, since one message to the extension is limited in size.
async function receiveRules(message) {
  if (!Number.isInteger(message.part) || !Number.isInteger(message.parts) ||
      !Array.isArray(message.domains) || !Array.isArray(message.hosts) ||
      !message.domains.every(isString) || !message.hosts.every(isString))
    return;
  if (message.part === 0)
    pendingRules = { parts: message.parts, received: 0, domains: [], hosts: [] };
  if (!pendingRules || pendingRules.received !== message.part || pendingRules.parts !== message.parts)
    return;
  pendingRules.domains.push(...message.domains);
  pendingRules.hosts.push(...message.hosts);
  pendingRules.received += 1;
  if (pendingRules.received < pendingRules.parts)
    return;
  const { domains, hosts } = pendingRules;
  pendingRules = null;
  try {
    await applyRules(domains, hosts);
  } catch (error) {
    // The rules in force stay as they were.
    console.error("Tarnwall: rules not applied:", error);
  }
}

function receive(message) {
  if (message === null || typeof message !== "object")
    return;
  switch (message.type) {
  case "rules":
    receiveRules(message);
    break;
  case "show":
    if (isTabId(message.tabId) && isString(message.url))
      chrome.tabs.update(message.tabId, { url: BLOCK_PAGE + "#" + message.url }).catch(() => {});
    break;
  case "navigate":
    if (isTabId(message.tabId) && isString(message.url))
      chrome.tabs.update(message.tabId, { url: navigableURL(message.url) }).catch(() => {});
    break;
  case "page": {
    const answer = pageRequests.get(message.request);
    if (answer) {
      pageRequests.delete(message.request);
      answer(message);
    }
    break;
  }
  }
}

function connect() {
  reconnectTimer = null;
  if (port)
    return;
  try {
    port = chrome.runtime.connectNative(HOST_NAME);
  } catch (error) {
    scheduleReconnect();
    return;
  }
  port.onMessage.addListener((message) => {
    reconnectDelay = RECONNECT_MIN_MS;
    receive(message);
  });
  port.onDisconnect.addListener(() => {
    port = null;
    pendingRules = null;
    lastTabsReport = "";
    for (const answer of pageRequests.values())
      answer({ type: "page" });
    pageRequests.clear();
    scheduleReconnect();
  });
  reportTabs();
  reportPrivateWindows();
}

// Whether the user lets the extension into private windows: only they can, on its page.
function reportPrivateWindows() {
  try {
    chrome.extension.isAllowedIncognitoAccess((allowed) => {
      post({ type: "privateWindows", allowed: allowed === true });
    });
  } catch (error) {
    // An older browser without the question: nothing is said.
  }
}

function scheduleReconnect() {
  if (reconnectTimer !== null)
    return;
  reconnectTimer = setTimeout(connect, reconnectDelay);
  reconnectDelay = Math.min(reconnectDelay * 2, RECONNECT_MAX_MS);
}

function post(message) {
  if (!port)
    return false;
  try {
    port.postMessage(message);
    return true;
  } catch (error) {
    return false;
  }
}

// Every change of a tab's address or of the active tab is reported, batched per turn.
function reportTabs() {
  if (tabsTimer !== null)
    return;
  tabsTimer = setTimeout(async () => {
    tabsTimer = null;
    const [tabs, focused] = await Promise.all([
      chrome.tabs.query({}),
      chrome.windows.getLastFocused().catch(() => null),
    ]);
    const message = {
      type: "tabs",
      tabs: tabs.map((tab) => ({
        id: tab.id,
        windowId: tab.windowId,
        active: tab.active,
        focused: focused !== null && tab.windowId === focused.id,
        // The committed address: a pending one may still be redirected to the block page.
        url: tab.url || "",
      })),
    };
    const text = JSON.stringify(message);
    if (text !== lastTabsReport && post(message))
      lastTabsReport = text;
  }, 0);
}

chrome.tabs.onCreated.addListener(reportTabs);
chrome.tabs.onRemoved.addListener(reportTabs);
chrome.tabs.onActivated.addListener(reportTabs);
chrome.tabs.onReplaced.addListener(reportTabs);
chrome.tabs.onUpdated.addListener((tabId, change) => {
  if (change.url !== undefined || change.status !== undefined)
    reportTabs();
});
chrome.windows.onFocusChanged.addListener(reportTabs);

// A block page asks for its document; the host answers and records the blocked visit.
chrome.runtime.onMessage.addListener((message, sender, sendResponse) => {
  if (sender.id !== chrome.runtime.id || !message)
    return false;
  if (message.type === "shownPage" && isString(message.token)) {
    const document = shownPages.get(message.token);
    shownPages.delete(message.token);
    sendResponse(document === undefined ? { type: "page" } : { type: "page", document });
    return false;
  }
  if (message.type !== "blockPage" || !isString(message.url))
    return false;
  const request = nextPageRequest++;
  pageRequests.set(request, sendResponse);
  if (!post({ type: "blockPage", request, url: message.url, record: message.record === true })) {
    pageRequests.delete(request);
    sendResponse({ type: "page" });
    return false;
  }
  return true;
});

chrome.permissions.onAdded.addListener(() => {
  if (lastRules)
    applyRules(lastRules.domains, lastRules.hosts).catch(() => {});
});

chrome.runtime.onStartup.addListener(connect);
chrome.runtime.onInstalled.addListener(connect);
connect();
