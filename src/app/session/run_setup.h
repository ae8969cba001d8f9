// What the window and the headless run share in setting up from the command
// line: where the site lives, and the box values the user gave.
#pragma once

#include <string>

#include "app/cli/command_line.h"
#include "harvest/harvest.h"
#include "harvest/window.h"

namespace lanyi {

SiteConfig site_config(const CommandLine& cmd);

// The search texts (the journal's when resuming) and the check boxes, as the
// command line gives them; the contact phase follows the search without a
// question, and the export question is asked.
void apply_search_settings(const CommandLine& cmd, const SearchInputs& inputs, HarvestSettings& settings);

// A harvest that ran to its end and found nothing to write leaves no older
// file at --out that could be taken for its result. Only a regular file goes
// (not a link or a device); stderr says so.
void remove_older_file(const std::string& path);

// Writes --threads and --timeout into their boxes (raising their events, so
// the usual clamps apply).
void apply_boxes(const CommandLine& cmd, Window& window);

}  // namespace lanyi
