#pragma once

// Scene files as the editor writes them: in the layout of the content generator
// (tools/make_content.py), one object's own keys a line, one component a line, children
// indented below, so that a saved scene diffs as the generated ones do; and the merge that
// carries an edit of the live world into the document without touching what it did not
// change.

#include <string>

#include "engine/Json.h"

namespace taxi::editor {

// The scene document as text, laid out as the content generator lays it out: keys in their
// order, ", " and ": " between items, text outside ASCII escaped.
std::string SceneText(const Json& scene);

// One JSON value written on one line with the generator's separators.
std::string OneLine(const Json& value);

// True when two values from a scene mean the same: numbers that read as the same single
// precision value (so 1, 1.0 and 0.99999994 match), and the same structure otherwise.
bool SameValue(const Json& a, const Json& b);

// Carries an edit into `document`. `before` and `after` are the world saved just before and
// just after the edit (SaveSceneJson); whatever differs between them is written into the
// document, and everything else of the document stays as it was, byte for byte: values the
// world rewrites on its own (a start hook's bookkeeping, a view the editor set up) are the
// same on both sides and never reach it. Objects are matched by name among their siblings,
// components by their place and type. A changed value takes the look of the one it replaces
// where it can (1.0 stays a decimal, 2 an integer); a new one is written as briefly as its
// single precision value allows.
Json MergeEdit(const Json& document, const Json& before, const Json& after);

// A number from a single precision field written as briefly as it reads back: 0.29 rather
// than 0.28999999165534973, and whole values as integers.
Json TidyNumbers(const Json& value);

}  // namespace taxi::editor
