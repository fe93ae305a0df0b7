// The program's start: builds the state and the command table, then runs a transport.
#pragma once

namespace zulk::app {

int run(int argc, char** argv);

}  // namespace zulk::app
