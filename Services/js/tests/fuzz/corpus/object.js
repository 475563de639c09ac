var o = {a : [ 1, 2, 3 ], b : {c : "d"}};
for (var k in o) {
    o[k];
}
