-- wrk script: the same form post on every request; the body comes from the
-- environment so one script serves the feed, soft and vote posts.
wrk.method = "POST"
wrk.body = os.getenv("BENCH_BODY")
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
