#pragma once

// Puts cfg_mgr's proxy settings into effect everywhere they are used: the request adapter
// (the next request goes through them) and the crash capture (a crash report goes to the
// trade server's upload address through them). Called after the settings were loaded or
// changed.
void apply_proxy_settings();
