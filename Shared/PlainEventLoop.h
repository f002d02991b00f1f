#pragma once

// Background programs (the agent, the browsers' helper) have no use for GLib's event loop, which
// costs more than Qt's own at each wake-up. Qt picks its own when QT_NO_GLIB is set as the
// application object is made; the variable is then taken out again, so that the programs these
// start do not inherit it. A value the user set is left alone.
//
//     const bool plainLoop = PlainEventLoop::request();
//     QCoreApplication application(argc, argv);
//     PlainEventLoop::settle(plainLoop);
namespace PlainEventLoop {
// True when this call set the variable.
[[nodiscard]] bool request();
void settle(bool requested);
} // namespace PlainEventLoop
