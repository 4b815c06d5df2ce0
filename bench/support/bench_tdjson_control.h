// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The benchmark's side of the stand-in TDLib (bench_tdjson.cpp). Benchmarks link the library,
// so the program's own bare-name load of "libtdjson.so" finds this same, already loaded copy.

#include <cstddef>
#include <cstdint>

extern "C" {
int td_create_client_id();
void td_send(int clientId, const char *request);
const char *td_receive(double timeout);

void bench_tdjson_serve_updates(std::uint64_t count);
std::uint64_t bench_tdjson_updates_pending();
std::size_t bench_tdjson_ring_size();
std::size_t bench_tdjson_ring_bytes();
void bench_tdjson_set_chat_count(std::size_t count);
void bench_tdjson_set_history(std::int64_t chatId, std::size_t count);
void bench_tdjson_stage_update(const char *object);
void bench_tdjson_release_staged();
void bench_tdjson_interrupt_receive();
void bench_tdjson_play_sign_in();
void bench_tdjson_reset();
}
