#pragma once
#include <cstddef>
#include <cstdint>

// The data entry points the fuzzers drive, shared with the regression replay test. Each takes
// the bytes of one data file and reads it the way the game does; a data error is a normal
// outcome, anything else that goes wrong is a bug.
namespace rc::fuzz {

/// A level, template or scene file, loaded against the shipped assets and instantiated.
void LoadTemplate(const uint8_t* data, size_t size);
/// A `prefs.json` opened by the preference store, read and written back.
void LoadPrefs(const uint8_t* data, size_t size);
/// A scripted input file (--input), parsed and played.
void LoadScriptedInput(const uint8_t* data, size_t size);
/// A `materials.json`, loaded as the asset database does.
void LoadMaterials(const uint8_t* data, size_t size);

}  // namespace rc::fuzz
