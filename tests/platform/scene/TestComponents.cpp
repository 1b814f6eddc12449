/*
 * Registers the test components' fields and one operation by name, and owns the journal that
 * Probe's hooks append to.
 */
#include "TestComponents.h"
#include "platform/scene/TypeBuilder.h"

namespace rc::test {

std::vector<std::string>& Probe::Journal() {
    // Built on the first call and shared by every probe until the process ends.
    static std::vector<std::string> j;
    return j;
}

RC_REGISTER(Probe, "TestProbe") {
    t.Field("Tag", &Probe::Tag)
        .Field("Number", &Probe::Number)
        .Field("Other", &Probe::Other)
        .Field("Peer", &Probe::Peer)
        .Field("List", &Probe::List)
        .Op("Ping", &Probe::Ping);
}

RC_REGISTER(Relay, "TestRelay") {
    t.Inherit<Probe>();
}

RC_REGISTER(Marker, "TestMarker") {
    t.Field("Id", &Marker::Id);
}

}  // namespace rc::test
