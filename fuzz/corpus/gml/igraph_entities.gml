Creator "igraph version 0.10.2 Mon Dec 21 08:21:07 2026"
Version 1
graph
[
  directed 1
  node
  [
    id 0
    name "a b"
    fontsize 1
    x 1.5
    demand 1e+20
  ]
  node
  [
    id 1
    name "c"
    fontsize 2
    x 2
    demand Inf
  ]
  node
  [
    id 2
    name "d&amp;&quot;é"
    fontsize 3
    x 3
  ]
  edge
  [
    source 0
    target 1
    weight 1
    name "e1"
  ]
  edge
  [
    source 1
    target 2
    weight 2.5
    name "e2"
  ]
  edge
  [
    source 0
    target 1
    weight 3
    name "e3"
  ]
]
