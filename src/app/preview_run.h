#pragma once

namespace prt {

// "/preview": the tool lists what a report made now would hold, in its order, with each entry's
// source, size and treatment, and what it would leave out and why, and ends there. It makes no
// report and no dump, asks the client only for the two service exports it lists, starts no
// worker, deletes nothing and writes no diagnostic log. "/preview json" gives the manifest's shape without checksums.

enum class PreviewKind { None, Text, Json };

// What the process's command line asks for, by the option parser's rules.
PreviewKind previewRequested();

struct ReportRun;

// Lists what run would report; its stage times go into the listing's manifest.
void runPreview(PreviewKind kind, ReportRun& run);

} // namespace prt
