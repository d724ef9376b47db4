"""The benchmark and the race soak of Tiksweep, behind the launchers bench/run-benchmark,
bench/make-workload and bench/soak."""
