# Read by CPack before it packs the Windows ZIP (CPACK_PROJECT_CONFIG_FILE).
#
# A ZIP entry's date is written in the local time of the machine that packs it, so one
# SOURCE_DATE_EPOCH gave other bytes in another time zone. Packed in UTC it gives the same.
set(ENV{TZ} UTC0)
