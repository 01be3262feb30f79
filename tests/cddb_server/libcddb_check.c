/* Looks a disc up on the test server with a real CDDB client library, so that the
 * server is proven to speak the protocol that clients in the wild speak.
 *
 *   libcddb_check cddbp|http|proxy|proxy-auth PORT LEADOUT OFFSET...
 *
 * PORT is the server's (cddbp, http) or the proxy's port; offsets and lead-out are in
 * frames, lead-in included. Prints "matches N", one "match category discid" line per
 * match, and for the first match the record read: "artist", "title" and "track N" lines.
 * Exits 0 when the dialogue worked (also for no match), 1 on a protocol failure.
 */
#include <cddb/cddb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* Text(const char* value) { return value ? value : "(none)"; }

static cddb_conn_t* Connect(const char* mode, int port) {
  cddb_conn_t* conn = cddb_new();
  if (!conn) return NULL;
  cddb_cache_disable(conn);
  cddb_set_timeout(conn, 10);
  cddb_set_client(conn, "libcddb_check", "1.0");
  if (strcmp(mode, "cddbp") == 0) {
    cddb_set_server_name(conn, "127.0.0.1");
    cddb_set_server_port(conn, port);
  } else {
    cddb_http_enable(conn);
    if (strcmp(mode, "http") == 0) {
      cddb_set_server_name(conn, "127.0.0.1");
      cddb_set_server_port(conn, port);
    } else {
      /* The proxy answers itself; the server named in the URL is never contacted. */
      cddb_set_server_name(conn, "cddb.example.invalid");
      cddb_set_server_port(conn, 80);
      cddb_http_proxy_enable(conn);
      cddb_set_http_proxy_server_name(conn, "127.0.0.1");
      cddb_set_http_proxy_server_port(conn, port);
      if (strcmp(mode, "proxy-auth") == 0) cddb_set_http_proxy_credentials(conn, "tester", "secret");
    }
  }
  return conn;
}

static cddb_disc_t* DescribeDisc(int argc, char** argv) {
  cddb_disc_t* disc = cddb_disc_new();
  if (!disc) return NULL;
  cddb_disc_set_length(disc, (unsigned)atoi(argv[3]) / 75);
  for (int i = 4; i < argc; ++i) {
    cddb_track_t* track = cddb_track_new();
    cddb_track_set_frame_offset(track, atoi(argv[i]));
    cddb_disc_add_track(disc, track);
  }
  return disc;
}

static void PrintRecord(cddb_disc_t* disc) {
  printf("read %s %08x\n", Text(cddb_disc_get_category_str(disc)), cddb_disc_get_discid(disc));
  printf("artist %s\n", Text(cddb_disc_get_artist(disc)));
  printf("title %s\n", Text(cddb_disc_get_title(disc)));
  int number = 1;
  for (cddb_track_t* track = cddb_disc_get_track_first(disc); track;
       track = cddb_disc_get_track_next(disc), ++number)
    printf("track %d %s\n", number, Text(cddb_track_get_title(track)));
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: %s cddbp|http|proxy|proxy-auth PORT LEADOUT OFFSET...\n", argv[0]);
    return 2;
  }
  cddb_log_set_level(CDDB_LOG_ERROR);
  cddb_conn_t* conn = Connect(argv[1], atoi(argv[2]));
  cddb_disc_t* disc = DescribeDisc(argc, argv);
  if (!conn || !disc) return 1;

  int status = 0;
  int matches = cddb_query(conn, disc);
  if (matches < 0) {
    fprintf(stderr, "query failed: %s\n", cddb_error_str(cddb_errno(conn)));
    status = 1;
  } else {
    printf("matches %d\n", matches);
    cddb_disc_t* first = matches > 0 ? cddb_disc_clone(disc) : NULL;
    for (int i = 0; i < matches; ++i) {
      if (i > 0 && !cddb_query_next(conn, disc)) break;
      printf("match %s %08x\n", Text(cddb_disc_get_category_str(disc)), cddb_disc_get_discid(disc));
    }
    if (first) {
      if (cddb_read(conn, first)) {
        PrintRecord(first);
      } else {
        fprintf(stderr, "read failed: %s\n", cddb_error_str(cddb_errno(conn)));
        status = 1;
      }
      cddb_disc_destroy(first);
    }
  }
  cddb_disc_destroy(disc);
  cddb_destroy(conn);
  libcddb_shutdown();
  return status;
}
