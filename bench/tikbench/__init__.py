"""The benchmark and the race soak of Tiksweep: the workload, the runner, the strace reader,
the instruction counts, the floor and the reports. The launchers bench/run-benchmark,
bench/make-workload and bench/soak put this package on the path and call its main()."""
