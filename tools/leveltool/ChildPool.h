#pragma once
#include <functional>
#include <string>
#include <vector>

namespace rc::leveltool {

/// Run each task in a process of its own, at most `jobs` at once, and return what each task
/// returned, in task order. A round of the game owns process-wide resources (the video driver,
/// the log), so trials run side by side as processes; a task that crashes yields an empty string.
std::vector<std::string> RunInChildren(const std::vector<std::function<std::string()>>& tasks, int jobs);

/// The default number of processes: the machine's cores.
int DefaultJobs();

}  // namespace rc::leveltool
