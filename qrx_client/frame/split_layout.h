#pragma once

// The split layout's part of a running session: the main frame's child frame with the toolbar,
// price, account and bottom views, the toolbar's notice line and the price tiles, installed
// into the frame's session calls (session_views.h) once at start-up.

// The calls reach the views only while they exist; installing again replaces them.
void install_split_layout();

// What the toolbar's button `index` does (0 instant open, 1 pending and combined orders,
// 2 currency display, 3 and 4 close all US-dollar or renminbi positions, 5 the gold delivery
// application); nothing while its target, the main frame or the bottom view, does not exist.
// User-interface thread.
void run_toolbar_action(int index);
