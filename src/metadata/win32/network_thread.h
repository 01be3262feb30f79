// Runs work that may wait on the network on a thread of its own. The thread
// keeps the module loaded with a reference of its own, lets the web requests
// it closed finish their callbacks, and drops the reference as its very last
// act, so that a host unloading the plug-in right after Quit cannot pull the
// code from under it. Nobody waits for the thread: work notices a
// cancellation of its own between waits. Any thread may start one.
#pragma once

#include <functional>

// False when no thread can be made; work is then never run.
bool StartNetworkThread(std::function<void()> work);
