// rollcup_leveltool: checks and edits the game's data files.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/leveltool/LevelTool.h"

namespace {
void Usage(std::FILE* to = stdout) {
    std::fputs(
        "Usage: rollcup_leveltool [--data DIR] COMMAND\n"
        "  validate                 load every scene, template and level; list the errors\n"
        "  types                    list the component types with their fields and operations\n"
        "  setup ID [--op NAME]...  run the edit-time set-ups of a template and rewrite its file\n"
        "                           (OnValidate of every component, then SetUpAttachable or the named "
        "operations)\n",
        to);
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string data = ROLLCUP_DEFAULT_ASSET_DIR;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size())
            data = args[++i];
        else if (args[i] == "--help" || args[i] == "-h") {
            Usage();
            return 0;
        } else
            rest.push_back(args[i]);
    }
    if (rest.empty()) {
        Usage(stderr);
        return 2;
    }
    if (rest[0] == "validate") {
        auto errors = rc::leveltool::ValidateAll(data);
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        if (errors.empty()) std::printf("all data in %s is valid\n", data.c_str());
        return errors.empty() ? 0 : 2;
    }
    if (rest[0] == "types") {
        std::fputs(rc::leveltool::DescribeTypes().c_str(), stdout);
        return 0;
    }
    if (rest[0] == "setup" && (rest.size() < 2 || rest[1].rfind("--", 0) == 0)) {
        std::fputs("rollcup_leveltool: setup needs the id of the template to set up (e.g. levels/Level_05)\n",
                   stderr);
        Usage(stderr);
        return 2;
    }
    if (rest[0] == "setup") {
        std::vector<std::string> ops;
        for (size_t i = 2; i < rest.size(); ++i) {
            if (rest[i] == "--op" && i + 1 < rest.size())
                ops.push_back(rest[++i]);
            else {
                std::fprintf(stderr, "rollcup_leveltool: unknown argument \"%s\" (see --help)\n",
                             rest[i].c_str());
                return 2;
            }
        }
        if (ops.empty()) ops.push_back("SetUpAttachable");
        if (rc::Status set = rc::leveltool::RunSetup(data, rest[1], ops); !set) {
            std::fprintf(stderr, "rollcup_leveltool: %s\n", set.error().c_str());
            return 2;
        }
        std::printf("rewrote %s\n", rest[1].c_str());
        return 0;
    }
    std::fprintf(stderr, "rollcup_leveltool: unknown command \"%s\" (see --help)\n", rest[0].c_str());
    return 2;
}
