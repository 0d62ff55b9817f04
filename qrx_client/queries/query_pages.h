#pragma once

// The list pages of this part of the client, made known to the bottom view: registers their
// makers with the process-wide page factory. Call once at start-up, before the view is built.

void register_query_pages();
