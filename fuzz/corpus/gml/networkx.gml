graph [
  directed 1
  multigraph 1
  node [
    id 0
    label "a"
  ]
  node [
    id 1
    label "b"
  ]
  node [
    id 2
    label "c"
  ]
  node [
    id 3
    label "lone"
    x 3
    y 4
  ]
  edge [
    source 0
    target 1
    key 0
    weight 1.5
    name "x"
  ]
  edge [
    source 1
    target 2
    key 0
  ]
]
