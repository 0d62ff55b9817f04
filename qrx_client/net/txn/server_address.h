#pragma once

// The two servers the client talks to: the trade server, which answers every request, and the
// quote server of the push channel. The login dialog and the server settings dialog write the
// record; every request and the push channel read it, from any thread. Readers take a copy,
// so a change made in the settings applies whole to the next request.

#include <string>

struct server_address {
    std::string trade_name;
    std::string trade_host;
    std::string trade_port;
    std::string quote_name;
    std::string quote_host;
    std::string quote_port;
};

// The built-in servers: the two display names with the hosts and ports of
// get_server_defaults().
server_address default_server_address();

// A copy of the process-wide record. Until set_server_address it holds the server names and
// the hosts and ports of get_server_defaults().
server_address get_server_address();

// Replaces the process-wide record.
void set_server_address(const server_address& address);

// "https://" + trade host + ":" + trade port + path.
std::string make_server_url(const std::string& path);
