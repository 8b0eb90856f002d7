cmake --build /root/build -j2 --target pawlane-gateway test_backend 2>&1 | grep -E "error|warning"
S=/root/build/backend-state
PAWLANE_GATEWAY=/root/build/backend/local/pawlane-gateway PAWLANE_BACKEND_LIMITS=relaxed /src/scripts/backend.sh start $S >/tmp/start.log 2>&1 || { cat /tmp/start.log; exit 1; }
QT_QPA_PLATFORM=offscreen PAWLANE_BACKEND_ENV=$S/env timeout 100 /root/build/tests/backend/test_backend --gtest_filter="$F" 2>&1 | tail -${T:-12}
/src/scripts/backend.sh stop $S >/dev/null 2>&1
